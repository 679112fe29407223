/* The public header is plain C11: a C program includes it and calls in. */

#include "nodix/nodix.h"

#include <stddef.h>

_Static_assert(sizeof(NodixOptDesc) == 4, "a descriptor is four bytes");

int nodixVersionFromC(void)
{
    NodixVersion version;
    if (nodixGetVersion(&version) != NODIX_OK || nodixGetVersion(NULL) != NODIX_FAILED)
        return -1;
    NodixOptDesc reset = {NODIX_OPT_RESET, 0, 0, 0};
    if (nodixSetConfData(NULL, NULL) != NODIX_OK || nodixSetConfData(&reset, NULL) != NODIX_OK)
        return -1;
    return version.library;
}
