#ifndef VYLAN_EIU_H
#define VYLAN_EIU_H

/* Records of the error-injection unit commands TVX_CREATE ... TVX_TRIGGER_NOW
 * (canIoctl 32-38). Little-endian; bit n of a 20-byte bit array is bit
 * n % 8 of byte n / 8. Compiles as C11 and as C++. */

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>
#endif

#define TVX_TRIGGER_MATCH 0
#define TVX_TRIGGER_ARBITRATION 1
#define TVX_TRIGGER_TIMESTAMP 2
#define TVX_TRIGGER_FIELD_POSITION 3
#define TVX_TRIGGER_EXTERNAL_INPUT 4
#define TVX_TRIGGERDELAY_NONE 0
#define TVX_TRIGGERDELAY_BITTIMES 1
#define TVX_REPEAT_ONCE 0
#define TVX_REPEAT 3
#define TVX_TIMESTAMP_NEVER UINT64_C(0xFFFFFFFFFFFFFFFF)
#define TVX_PATTERN_BITS 160

/* Unit states of EIU_STATUS. */
#define TVX_STATE_OFF 0
#define TVX_STATE_WAIT_TRIGGER 1
#define TVX_STATE_SENDING 2
#define TVX_STATE_FINISHED 3

typedef struct EIU_CONFIG {
    uint32_t unit; /* filled in by TVX_CREATE */
    uint8_t mode_trigger; /* TVX_TRIGGER_... */
    uint8_t mode_trigger_option;
    uint8_t mode_triggerarm_delay;
    uint8_t mode_triggeraction_delay;
    uint8_t mode_repeat; /* TVX_REPEAT_ONCE or TVX_REPEAT */
    uint8_t reserved9[7];
    uint64_t timestamp_send; /* ticks of the timestamp frequency */
    uint8_t trigger_pattern[20];
    uint8_t trigger_compare_mask[20];
    uint8_t trigger_ecc;
    uint8_t reserved65[3];
    uint32_t external_trigger_mask; /* bits 0-3 units, bit 31 external input */
    uint8_t reserved72[64];
    uint8_t tx_pattern[20];
    uint32_t tx_bit_count;
    uint32_t triggerarm_delay; /* bit times */
    uint32_t triggeraction_delay; /* bit times */
    uint32_t repeat; /* 0: no end */
    uint8_t reserved172[4];
    uint8_t tx_force_recessive[20];
    uint8_t reserved196[36];
} EIU_CONFIG;

static_assert(sizeof(EIU_CONFIG) == 232, "EIU_CONFIG size");
static_assert(offsetof(EIU_CONFIG, timestamp_send) == 16 && offsetof(EIU_CONFIG, trigger_pattern) == 24 &&
                  offsetof(EIU_CONFIG, trigger_compare_mask) == 44 && offsetof(EIU_CONFIG, trigger_ecc) == 64 &&
                  offsetof(EIU_CONFIG, external_trigger_mask) == 68 && offsetof(EIU_CONFIG, tx_pattern) == 136 &&
                  offsetof(EIU_CONFIG, tx_bit_count) == 156 && offsetof(EIU_CONFIG, triggerarm_delay) == 160 &&
                  offsetof(EIU_CONFIG, triggeraction_delay) == 164 && offsetof(EIU_CONFIG, repeat) == 168 &&
                  offsetof(EIU_CONFIG, tx_force_recessive) == 176,
              "EIU_CONFIG layout");

typedef struct EIU_STATUS {
    uint32_t unit; /* in: the unit to report on */
    uint8_t state; /* TVX_STATE_... */
    uint8_t own_unit; /* the unit this handle holds, 0xFF when none */
    uint8_t units_total;
    uint8_t units_free;
    uint8_t reserved8[8];
    uint16_t repeat_counter;
    uint8_t reserved18[110];
} EIU_STATUS;

static_assert(sizeof(EIU_STATUS) == 128, "EIU_STATUS size");
static_assert(offsetof(EIU_STATUS, state) == 4 && offsetof(EIU_STATUS, units_free) == 7 &&
                  offsetof(EIU_STATUS, repeat_counter) == 16,
              "EIU_STATUS layout");

#endif
