// Included first: the header stands on its own.
#include "vylan/vylan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <type_traits>

namespace {

// The entry-point types are written out for C; each must be the type of its
// entry point.
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is pasted into names
#define SAME_TYPE(name) static_assert(std::is_same_v<PFN_##name, decltype(&name)>, #name);
// Each line compares the pointer type with the declared entry point at compile time and gives the
// name as the message. Nothing is called.
SAME_TYPE(canOpen)
SAME_TYPE(canClose)
SAME_TYPE(canSetBaudrate)
SAME_TYPE(canGetBaudrate)
SAME_TYPE(canSetBaudrateX)
SAME_TYPE(canGetBaudrateX)
SAME_TYPE(canIdAdd)
SAME_TYPE(canIdDelete)
SAME_TYPE(canIdRegionAdd)
SAME_TYPE(canIdRegionDelete)
SAME_TYPE(canRead)
SAME_TYPE(canReadT)
SAME_TYPE(canReadX)
SAME_TYPE(canTake)
SAME_TYPE(canTakeT)
SAME_TYPE(canTakeX)
SAME_TYPE(canWrite)
SAME_TYPE(canWriteT)
SAME_TYPE(canWriteX)
SAME_TYPE(canSend)
SAME_TYPE(canSendT)
SAME_TYPE(canSendX)
SAME_TYPE(canStatus)
SAME_TYPE(canIoctl)
SAME_TYPE(canFormatError)
SAME_TYPE(canFormatEvent)
SAME_TYPE(canFormatFrame)
#undef SAME_TYPE

// Programs bind entry points by name and call them through these types; a
// wrong argument list would compile on their side and break at run time.
static_assert(std::is_same_v<PFN_canOpen,
                             VYLAN_RESULT (*)(int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, VYLAN_HANDLE*)>);
// SAME_TYPE would still pass if an entry point and its pointer type changed together; the
// signatures spelled out here would not.
static_assert(std::is_same_v<PFN_canReadX, VYLAN_RESULT (*)(VYLAN_HANDLE, CMSG_X*, int32_t*, void*)>);
static_assert(std::is_same_v<PFN_canTakeT, VYLAN_RESULT (*)(VYLAN_HANDLE, CMSG_T*, int32_t*)>);
static_assert(std::is_same_v<PFN_canSendX, VYLAN_RESULT (*)(VYLAN_HANDLE, const CMSG_X*, int32_t*)>);
static_assert(std::is_same_v<PFN_canIdRegionAdd, VYLAN_RESULT (*)(VYLAN_HANDLE, int32_t, int32_t*)>);
static_assert(std::is_same_v<PFN_canSetBaudrateX, VYLAN_RESULT (*)(VYLAN_HANDLE, const BitrateSettingRecord*)>);
static_assert(std::is_same_v<PFN_canIoctl, VYLAN_RESULT (*)(VYLAN_HANDLE, uint32_t, void*)>);
static_assert(std::is_same_v<PFN_canFormatError, VYLAN_RESULT (*)(VYLAN_RESULT, uint32_t, char*, uint32_t)>);
static_assert(std::is_same_v<PFN_canFormatFrame, VYLAN_RESULT (*)(const CMSG*, FrameLayout*, uint32_t)>);

// Lays raw bytes over a record. The size check stops the build if padding or a new field changes
// the record's length, and the copy avoids reading the array through a pointer of another type.
template <typename Record, size_t N>
Record fromBytes(const std::array<uint8_t, N>& bytes)
{
    static_assert(sizeof(Record) == N);
    Record record;
    std::memcpy(&record, bytes.data(), N);
    return record;
}

// Stores a value low byte first, whatever the host's own order: 500000 is 0x0007A120 and becomes
// 20 A1 07 00. The caller must leave four bytes from the offset on.
template <size_t N>
void put32(std::array<uint8_t, N>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(VylanRecords, StatusRecordFieldsSitWhereTheDriverPutsThem)
{
    std::array<uint8_t, 28> bytes{};
    bytes[0] = 0x00, bytes[1] = 0x10;  // hardware 0x1000
    bytes[6] = 0x02, bytes[7] = 0x24;  // library 0x2402
    put32(bytes, 8, 0x01020304);
    // Thirteen characters and the terminator fill bytes 12 to 25, right up to the feature word at
    // 26.
    std::memcpy(&bytes[12], "ROZ_IVEZERUVA", 14);
    bytes[26] = 0x20, bytes[27] = 0xA0;  // time stamps, IRIG-B, CAN FD

    auto status = fromBytes<CAN_IF_STATUS>(bytes);
    EXPECT_EQ(status.hardware, 0x1000);
    EXPECT_EQ(status.dll, 0x2402);
    EXPECT_EQ(status.boardstatus, 0x01020304u);
    EXPECT_STREQ(status.boardid, "ROZ_IVEZERUVA");
    // Bytes 0x20 and 0xA0 read as 0xA020, which must equal the three flags together.
    EXPECT_EQ(status.features, VYLAN_FEATURE_TIMESTAMP | VYLAN_FEATURE_IRIGB | VYLAN_FEATURE_CAN_FD);
}

TEST(VylanRecords, BitTimingValuesOfTheExtendedRecord)
{
    // An FD setting with bit-timing values 2,31,8,8 and 1,7,2,2.
    std::array<uint8_t, 24> bytes{};
    bytes[0] = 3;
    bytes[2] = 1;
    // Each value takes two bytes, low byte first. The nominal four fill bytes 8 to 15 and the data
    // four bytes 16 to 23, which is the end of the record.
    const uint8_t timing[] = {2, 0, 31, 0, 8, 0, 8, 0, 1, 0, 7, 0, 2, 0, 2, 0};
    std::memcpy(&bytes[8], timing, sizeof timing);

    auto record = fromBytes<BitrateSettingRecord>(bytes);
    EXPECT_EQ(record.mode, VYLAN_BITRATE_MODE_TIMING);
    EXPECT_EQ(record.flags, VYLAN_BITRATE_FLAG_FD);
    EXPECT_EQ(record.nominal.timing.prescaler, 2);
    EXPECT_EQ(record.nominal.timing.tseg1, 31);
    EXPECT_EQ(record.nominal.timing.sjw, 8);
    EXPECT_EQ(record.data.timing.prescaler, 1);
    EXPECT_EQ(record.data.timing.tseg2, 2);
}

TEST(VylanRecords, DetailsInformationAndStatisticsFields)
{
    std::array<uint8_t, 40> details{};
    put32(details, 0, VYLAN_BAUD_FD);
    put32(details, 8, 500000);
    // These two fields are single bytes side by side, so different values show if they are
    // swapped.
    details[17] = 17, details[18] = 3;
    put32(details, 28, 2000000);
    details[35] = 4;
    auto bitrate = fromBytes<BitrateDetails>(details);
    EXPECT_EQ(bitrate.baud, VYLAN_BAUD_FD);
    // Bytes 4 to 7 were left at zero between two filled fields, so a neighbour that is too wide or
    // shifted would show up here.
    EXPECT_EQ(bitrate.valid, 0);
    EXPECT_EQ(bitrate.rate, 500000u);
    EXPECT_EQ(bitrate.tq_pre_sp, 17);
    EXPECT_EQ(bitrate.tq_post_sp, 3);
    EXPECT_EQ(bitrate.rate_d, 2000000u);
    EXPECT_EQ(bitrate.mode, 4);

    std::array<uint8_t, 256> info{};
    put32(info, 8, VYLAN_FEATURE_CAN_FD | VYLAN_INFO_FEATURE_LIN);
    std::memcpy(&info[36], "ROZ_IVEZERUVA", 14);
    // With all sixteen bits set, a signed 16-bit field would read as -1 and fail the comparison
    // with 0xFFFF.
    info[212] = 0xFF, info[213] = 0xFF;
    auto information = fromBytes<CAN_IF_INFO>(info);
    EXPECT_EQ(information.features, VYLAN_FEATURE_CAN_FD | VYLAN_INFO_FEATURE_LIN);
    EXPECT_STREQ(information.boardid, "ROZ_IVEZERUVA");
    EXPECT_EQ(information.open_handles, 0xFFFF);

    std::array<uint8_t, 80> statistics{};
    put32(statistics, 48, 7);
    // The counter takes the last eight bytes, 72 to 79. A 1 in the highest of them is bit 56 (7 *
    // 8), so a counter cut to 32 bits would lose it.
    statistics[79] = 0x01;  // top byte of the 64-bit bit counter
    auto bus = fromBytes<CAN_BUS_STATISTIC>(statistics);
    EXPECT_EQ(bus.err_frames, 7u);
    EXPECT_EQ(bus.bit_count, uint64_t{1} << 56);

    // The status is read from byte 2 and the controller type from byte 3; the two zero bytes ahead
    // of them must not leak into either.
    std::array<uint8_t, 4> state{0, 0, 0xC0, 6};
    auto controller = fromBytes<CAN_CTRL_STATE>(state);
    EXPECT_EQ(controller.status, VYLAN_CTRL_STATE_BUS_OFF);
    EXPECT_EQ(controller.ctrl_type, 6);
}

}  // namespace
