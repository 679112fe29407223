#pragma once

// The record that carries every queued frame, event and object of the core.

#include "phantbus/intrusive_list.h"
#include "phantbus/ntstatus.h"

#include "vylan/vylan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace phantbus {

struct ocb;

// Identifier spaces.
constexpr uint32_t ID_11BIT_LAST = 0x7FF;
constexpr uint32_t ID_29BIT_FIRST = 0x20000000;
constexpr uint32_t ID_29BIT_LAST = 0x3FFFFFFF;
constexpr uint32_t ID_EVENT_FIRST = 0x40000000;
constexpr uint32_t ID_EVENT_LAST = 0x400000FF;

inline bool isExtendedId(uint32_t id)
{
    return id >= ID_29BIT_FIRST && id <= ID_29BIT_LAST;
}
inline bool isEventId(uint32_t id)
{
    return id >= ID_EVENT_FIRST && id <= ID_EVENT_LAST;
}

// Length byte.
constexpr uint8_t LEN_DLC = VYLAN_LEN_DLC_MASK;
constexpr uint8_t LEN_RTR = VYLAN_LEN_RTR;  // no bit-rate switch on a CAN FD frame
constexpr uint8_t LEN_INTERACTION = VYLAN_LEN_INTERACTION;
constexpr uint8_t LEN_ERROR = VYLAN_LEN_ERROR_RECORD;
constexpr uint8_t LEN_FD = VYLAN_LEN_FD;

inline bool isClassicRemote(uint8_t len)
{
    return (len & (LEN_FD | LEN_RTR)) == LEN_RTR;
}

// Its first 80 bytes are a CMSG_X; CMSG and CMSG_T are prefixes of it (plus
// the time stamp). The 8 bytes behind the frame travel with it whenever a
// frame moves from one record to another.
struct FrameRecord {
    CMSG_X msg;  // a transmit object keeps its next due time in the time stamp
    uint32_t objectFlags;
    uint32_t objectReserved;
    ListLinks<FrameRecord> links;
    ocb* owner;
    NTSTATUS status;
    bool transmit;

    // Transmit objects, and the frames they send.
    bool scheduled;  // a frame that the scheduler made
    uint8_t counterFirst;  // first data byte of the schedule's counter
    uint8_t counterLimit;  // the byte behind the counter; equal to counterFirst: no counter
    uint32_t counterStart;
    uint32_t counterEnd;
    uint32_t inFlight;  // frames made from this object and not yet completed
    uint64_t period;  // ticks; 0: sent once
    FrameRecord* source;  // a frame made from an object: the object, null once it is gone
    ListLinks<FrameRecord> objectLinks;  // the owner's object list

    uint32_t id() const { return uint32_t(msg.id); }
};

constexpr size_t kFrameCopySize = 88;
static_assert(offsetof(FrameRecord, msg) == 0);
static_assert(offsetof(FrameRecord, objectFlags) == sizeof(CMSG_X));
static_assert(offsetof(FrameRecord, links) == kFrameCopySize);

inline void copyFrame(FrameRecord& to, const FrameRecord& from)
{
    std::memcpy(&to, &from, kFrameCopySize);
}

using RecordList = IntrusiveList<FrameRecord, &FrameRecord::links>;
using ObjectList = IntrusiveList<FrameRecord, &FrameRecord::objectLinks>;

}  // namespace phantbus
