#pragma once

// Transmit objects: one stored frame per identifier of a net that the net
// sends by itself, as the automatic answer to a remote frame and on a
// schedule. Their flags, the schedule record and the request modes.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace phantbus {

static_assert(std::endian::native == std::endian::little, "schedule records are little-endian");

// Object flags (FrameRecord::objectFlags); frames made from an object carry its flags.
constexpr uint32_t OBJ_FLAG_OBJECT = 0x80000000;
constexpr uint32_t OBJ_FLAG_ACTIVE = 0x40000000;  // scheduled, and the scheduler runs
constexpr uint32_t OBJ_FLAG_AUTO_ANSWER = 0x20000000;
constexpr uint32_t OBJ_FLAG_HAS_SCHEDULE = 0x08000000;
constexpr uint32_t OBJ_FLAG_SCHEDULE_BITS = 0x0000FFFF;  // the flags of the schedule record

// Schedule flags.
constexpr uint32_t SCHED_FLAG_ABSOLUTE = 0x1;  // the start is a time stamp, not an offset from the scheduler start
constexpr uint32_t SCHED_FLAG_SUSPENDED = 0x2;
constexpr uint32_t SCHED_COUNTER_MODE_SHIFT = 8;
constexpr uint32_t SCHED_COUNTER_POSITION_SHIFT = 12;
constexpr uint32_t SCHED_FIELD_MASK = 0xF;

// Counter modes.
constexpr uint32_t SCHED_COUNTER_UP8 = 1;
constexpr uint32_t SCHED_COUNTER_UP16 = 2;
constexpr uint32_t SCHED_COUNTER_UP32 = 3;
constexpr uint32_t SCHED_COUNTER_DOWN8 = 4;
constexpr uint32_t SCHED_COUNTER_DOWN16 = 5;
constexpr uint32_t SCHED_COUNTER_DOWN32 = 6;

// Frames of one object on their way at once; further due times are skipped.
constexpr uint32_t OBJ_MAX_IN_FLIGHT = 64;

// Schedule record of IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE, little-endian.
struct TxScheduleRecord {
    uint32_t id;
    uint32_t flags;  // SCHED_FLAG_..., counter mode and byte position
    uint64_t start;  // ticks: a time stamp, or an offset from the scheduler start
    uint64_t period;  // ticks; 0: once
    uint32_t counterStart;
    uint32_t counterEnd;
};
static_assert(sizeof(TxScheduleRecord) == 32);
static_assert(offsetof(TxScheduleRecord, flags) == 4 && offsetof(TxScheduleRecord, start) == 8 &&
              offsetof(TxScheduleRecord, period) == 16 && offsetof(TxScheduleRecord, counterStart) == 24 &&
              offsetof(TxScheduleRecord, counterEnd) == 28);

constexpr uint32_t schedCounterFlags(uint32_t mode, uint32_t position)
{
    return mode << SCHED_COUNTER_MODE_SHIFT | position << SCHED_COUNTER_POSITION_SHIFT;
}

// Modes of nuc_tx_obj, one per transmit-object request.
enum TxObjMode : uint32_t {
    TX_OBJ_CREATE = 0,
    TX_OBJ_AUTOANSWER_ON = 1,
    TX_OBJ_AUTOANSWER_OFF = 2,
    TX_OBJ_UPDATE = 3,
    TX_OBJ_DESTROY = 4,
    TX_OBJ_SCHEDULE = 5,
    TX_OBJ_SCHEDULE_START = 6,
    TX_OBJ_SCHEDULE_STOP = 7,
};

}  // namespace phantbus
