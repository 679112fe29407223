/* The bridge's header compiles as C11: LabVIEW's call-library nodes are C. */
#include "vibridge/vibridge.h"

int main(void)
{
    VYLAN_RESULT (*open)(const char*, int32_t*, uint32_t*, uint64_t*, int32_t*, int32_t*, int32_t*) = CanProjectOpen;
    return open == 0;
}
