#ifndef CHRONA_CHRONA_H
#define CHRONA_CHRONA_H

// chrona: the IRIG-B time-code receiver of a CAN interface, reached through
// the VYLAN library. Results are 0, Windows error numbers (6 invalid handle,
// 50 not supported, 87 invalid argument, 1450 no memory) or VYLAN result
// codes passed through. A C interface: it compiles as C11 and as C++.

#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CHRONA_API __attribute__((visibility("default")))

typedef uint32_t CHRONA_RESULT;

typedef struct ChronaHandle ChronaHandle;

// Identification of the receiver: three 8-character texts, each followed by
// zero bytes when shorter and without terminator at full length.
typedef struct ChronaInfo {
    uint16_t version;  // CHRONA_INFO_VERSION
    uint8_t reserved[2];  // not written
    char texts[3][8];
} ChronaInfo;
static_assert(sizeof(ChronaInfo) == 28, "record layout");

#define CHRONA_INFO_VERSION ((uint16_t)0x1001)

// Mode word of chronaConfigTimeSet and chronaConfigGet.
#define CHRONA_MODE_BIT1_CLEAR ((uint32_t)0x01)
#define CHRONA_MODE_BIT1_SET ((uint32_t)0x10)
#define CHRONA_MODE_BITS1_0_SET ((uint32_t)0x20)
#define CHRONA_MODE_BIT3_SET ((uint32_t)0x100)
#define CHRONA_MODE_YEAR ((uint32_t)0x200)  // bits 3 and 2 set: the year byte is filled

CHRONA_API CHRONA_RESULT chronaOpen(int32_t net, ChronaHandle** handle);
CHRONA_API CHRONA_RESULT chronaClose(ChronaHandle* handle);
CHRONA_API CHRONA_RESULT chronaInfo(ChronaHandle* handle, ChronaInfo* info);
// time: seconds since 1970 UTC in the upper 32 bits, sent as it stands.
CHRONA_API CHRONA_RESULT chronaConfigTimeSet(ChronaHandle* handle, uint32_t mode, uint64_t time);
CHRONA_API CHRONA_RESULT chronaConfigGet(ChronaHandle* handle, uint32_t* mode);
// status receives the receiver status (its low 8 bits); nothing more is
// written there.
CHRONA_API CHRONA_RESULT chronaTimeGet(ChronaHandle* handle, uint64_t* timestamp, uint32_t* status);
// set 0 to 2; buffer of 24 bytes.
CHRONA_API CHRONA_RESULT chronaDebug(ChronaHandle* handle, uint32_t set, uint8_t* buffer);

#ifdef __cplusplus
}
#endif

#endif  // CHRONA_CHRONA_H
