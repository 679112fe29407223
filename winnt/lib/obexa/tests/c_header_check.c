/* The public header is plain C: a C program includes it and calls in. */

#include "obexa/obexa.h"

#include <string.h>

int obexaVersionFromC(void)
{
    uint16_t version = 0;
    char text[8];
    if (canCalGetVersion(&version, text) != MCAL_OK || strcmp(text, "CAN CAL") != 0) {
        return -1;
    }
    CanCalHandle none = canCalOpen(0, -1, -1, CANCAL_FLAG_SDO, 100, 100);
    CanCalMultiHandle noMulti = NULL;
    if (canCalMultiClose(noMulti) != MCAL_INVALID_HANDLE ||
        canCalCalcCRC((const uint8_t*)"123456789", 9, 0) != 0x31C3) {
        return -1;
    }
    return none == NULL && canCalClose(none) == MCAL_INVALID_HANDLE ? version : -1;
}
