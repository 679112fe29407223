// Layout of the binary log records: every field lands at its file offset
// and comes back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {
namespace {

using le::getU16;
using le::getU32;

// Fills the header with values that are easy to tell apart, so that a field stored at a wrong
// offset or with a wrong width shows up in the byte checks or in the comparison after decoding.
LogFileHeader sampleHeader()
{
    LogFileHeader h;
    h.recordType = kLogRecordHeader;
    h.recordLength = kLogHeaderSize;
    h.startTime = 1700000000;
    h.localTime = {1, 2, 3, 4, 5, 123, 6, 300, 0};
    h.daylight = 1;
    h.timezoneOffset = -3600;
    h.bitrateWord = 0x40FFFFFD;
    h.bitrateText = "CAN FD";
    h.netNumber = 42;
    // One identifier opens a byte of the map and the other closes its last byte, so a reversed bit
    // order or a map one byte short is caught.
    setIdMapBit(h.idMap, 0x100);
    setIdMapBit(h.idMap, 2047);
    h.ext29Enabled = 1;
    h.interfaceStatus = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A0B0C, {'C', 'A', 'N', '-', 'P', 'C', 'I'}, 0x0020};
    h.folder = "/home/user/logs/";
    h.fileName = "run.qrmlog";
    h.interfaceBlockSize = 29;
    h.timestampFrequency = 80'000'000;
    h.controllerType = 7;
    h.controllerClock = 80'000'000;
    h.boardSerial = 0x12345678;
    h.singleErrorEnabled = 1;
    h.extendedFeatures = 0x8000;
    h.secondFirmwareVersion = 0x0203;
    h.transceiverType = 5;
    h.serial = 17;
    h.preTrigger = 1;
    for (std::size_t i = 0; i < 16; ++i)
        h.guid[i] = static_cast<std::uint8_t>(0xA0 + i);
    h.idDescriptionPath = "/home/user/Id2Description.txt";
    h.osVersion = {148, 6, 1, 7601, 2, "Service Pack 1"};
    h.programMajor = 8;
    h.programMinor = 73;
    h.startTrigger = "preceding:off,-1 can_frame:off vylan_ev:off";
    h.endTrigger = "frames:on,100";
    h.appendMode = 1;
    h.fileKind = kLogFileKindStaticView;
    h.bitrateDetails = {0x40FFFFFD, 0, 500000, 80'000'000, 3, 63, 16, 16, 12, 0x55, 2000000, 15, 4, 4, 1, 0x05040302};
    h.magic = kLogMagic;
    h.formatMajor = kLogFormatMajor;
    h.formatMinor = kLogFormatMinor;
    h.programName = kLogProgramName;
    h.bitrateSelection = {
        3, 0x0003, {}, {.timing = {0x0201, 0x0403, 0x0605, 0x0807}}, {.timing = {0x0A09, 0x0C0B, 0x0E0D, 0x100F}}};
    h.retransmissionOptions = 3;
    h.bitrateConfigName = "twenty-characters-xx";  // fills the field: no terminator
    return h;
}

TEST(LogHeader, FieldsLandAtTheirOffsetsAndComeBack)
{
    const LogFileHeader h = sampleHeader();
    // The fill pattern is not zero, so a gap the encoder forgets to clear keeps 0xCC and fails the
    // zero checks further down.
    std::vector<std::uint8_t> bytes(kLogHeaderSize, 0xCC);
    encodeLogFileHeader(h, bytes.data(), bytes.size());
    const std::uint8_t* b = bytes.data();

    EXPECT_EQ(getU16(b + 0), 1);
    EXPECT_EQ(getU32(b + 2), 2093u);
    EXPECT_EQ(getU32(b + 10), 1700000000u);
    EXPECT_EQ(getU32(b + 58), 0x40FFFFFDu);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 62), "CAN FD");
    EXPECT_EQ(le::getI32(b + 77), 42);
    EXPECT_EQ(b[81 + 0x100 / 8], 1);  // identifier 0x100: bit 0 of byte 32
    EXPECT_EQ(b[81 + 255], 0x80);  // identifier 2047: bit 7 of the last byte
    EXPECT_EQ(getU16(b + 364), 0x0020);  // feature flags of the interface status
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 626), "run.qrmlog");
    EXPECT_EQ(b[776], 0);
    EXPECT_EQ(getU32(b + 777), 29u);
    EXPECT_EQ(le::getU64(b + 781), 80'000'000u);
    EXPECT_EQ(b[805], 5);
    EXPECT_EQ(le::getI32(b + 886), 17);
    EXPECT_EQ(b[890], 1);
    EXPECT_EQ(b[891], 0xA0);
    EXPECT_EQ(getU32(b + 1167), 148u);
    EXPECT_EQ(getU32(b + 1315), 8u);
    EXPECT_EQ(getU32(b + 1319), 73u);
    EXPECT_EQ(b[1833], 1);
    EXPECT_EQ(b[1834], 2);
    EXPECT_EQ(getU32(b + 1853), 0x40FFFFFDu);  // embedded bit-rate details
    // The first and the last of the four 32-bit marks: 1893 + 3 * 4 = 1905, with the format
    // version right behind them at 1909.
    EXPECT_EQ(getU32(b + 1893), 0xEADE4048u);
    EXPECT_EQ(getU32(b + 1905), 0x1A1AA36Fu);
    EXPECT_EQ(getU32(b + 1909), 8u);
    EXPECT_EQ(getU32(b + 1913), 23u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 1917), "Lumora");
    // The selection takes 24 bytes from 1933 on, so its flags follow at 1935 and the
    // retransmission options at 1933 + 24 = 1957.
    EXPECT_EQ(getU16(b + 1935), 0x0003);  // selection flags
    EXPECT_EQ(getU32(b + 1957), 3u);
    EXPECT_EQ(b[1980], 'x');  // configuration name fills its 20 bytes
    // These bytes belong to gaps or to the tail: 806 and 885 bound the space between the
    // transceiver type at 805 and the serial at 886, 1852 is the last byte ahead of the bit-rate
    // details, 1981 follows the full configuration name and 2092 ends the record.
    for (std::size_t offset : {1835u, 1852u, 1981u, 2091u, 2092u, 806u, 885u})
        EXPECT_EQ(b[offset], 0) << "offset " << offset;

    EXPECT_EQ(decodeLogFileHeader(b, bytes.size()), h);
}

// The encoder and the decoder both get the short length, here through the field recordLength and
// the buffer size. Fields up to the file kind survive; what lies behind the cut comes back with
// its default value, although the sample header had it set.
TEST(LogHeader, ShortFormEndsBeforeTheBitrateDetails)
{
    LogFileHeader h = sampleHeader();
    h.recordLength = kLogShortHeaderSize;
    std::vector<std::uint8_t> bytes(kLogShortHeaderSize);
    encodeLogFileHeader(h, bytes.data(), bytes.size());
    const LogFileHeader back = decodeLogFileHeader(bytes.data(), bytes.size());

    EXPECT_EQ(back.recordLength, kLogShortHeaderSize);
    EXPECT_EQ(back.endTrigger, h.endTrigger);
    EXPECT_EQ(back.fileKind, h.fileKind);
    EXPECT_EQ(back.magic, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(back.programName, "");
    EXPECT_EQ(back.bitrateSelection, BitrateSettingRecord{});
}

TEST(LogFrameRecords, ClassicRecordHasNoSizeField)
{
    LogFrameRecord r;
    // The low byte of the flags carries the data length, 8 here. The negative delta and the
    // largest frame number check that sign and full width survive.
    r.time = {1700000000, 999, 123, kTimeHardware | 8, 0, -1, 0xFFFFFFFF};
    r.id = 0x20000123;
    r.len = 0x28;  // DLC 8 with the start mark
    r.lost = 3;
    r.data = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t b[kLogFrameRecordSize];
    encodeLogFrameRecord(r, b);

    EXPECT_EQ(getU16(b), 0);
    EXPECT_EQ(getU32(b + 2), 1700000000u);  // seconds right behind the type
    EXPECT_EQ(getU16(b + 10), kTimeHardware | 8);
    EXPECT_EQ(le::getI32(b + 14), -1);
    EXPECT_EQ(getU32(b + 18), 0xFFFFFFFFu);
    EXPECT_EQ(getU32(b + 22), 0x20000123u);
    EXPECT_EQ(b[26], 0x28);
    EXPECT_EQ(b[27], 3);
    // Two zero bytes sit between the lost counter and the data, which therefore runs from 30 to
    // 37.
    EXPECT_EQ(b[28] | b[29], 0);
    EXPECT_EQ(b[37], 8);
    EXPECT_EQ(decodeLogFrameRecord(b), r);
}

TEST(LogFrameRecords, FdRecordSizeFollowsTheDataLength)
{
    struct Case {
        std::uint16_t length;
        std::size_t size;
    };
    // A record takes 34 bytes plus its data, but at least 38: lengths 0, 3 and 4 all give 38, 5
    // gives 39 and 64 gives 98.
    for (const Case c : {Case{0, 38}, Case{3, 38}, Case{4, 38}, Case{5, 39}, Case{12, 46}, Case{64, 98}}) {
        LogFdFrameRecord r;
        r.time = {5, 6, 7, static_cast<std::uint16_t>(kTimeFd | kTimeFdNoBitrateSwitch | c.length), 0, 10, 77};
        r.id = 0x7FF;
        // The length byte is the same in each case, so the record size can only follow the length
        // in the time flags set above.
        r.len = 0x8F;
        r.lost = 1;
        for (std::size_t i = 0; i < c.length; ++i)
            r.data[i] = static_cast<std::uint8_t>(i + 1);
        std::array<std::uint8_t, kLogFdFrameMaxSize> b;
        b.fill(0xCC);
        ASSERT_EQ(encodeLogFdFrameRecord(r, b), c.size) << c.length;
        EXPECT_EQ(getU16(b.data()), 16);
        EXPECT_EQ(getU32(b.data() + 2), c.size);
        EXPECT_EQ(getU32(b.data() + 26), 0x7FFu);
        EXPECT_EQ(b[30], 0x8F);
        // Data starts at 34, so with length 0 the index 33 would point at a byte ahead of it.
        if (c.length) {
            EXPECT_EQ(b[33 + c.length], c.length);  // last data byte
        }
        // Runs only for lengths below 4: with 3 data bytes it checks byte 37, with none it checks
        // bytes 34 to 37.
        for (std::size_t i = 34 + c.length; i < c.size; ++i)
            EXPECT_EQ(b[i], 0) << "padding at " << i;
        EXPECT_EQ(decodeLogFdFrameRecord(std::span(b).first(c.size)), r);
    }
}

// The low four bits hold the data length code, capped at 8, and the bit 0x10 makes the length 0.
// So 0x65 gives 5, its bits 0x60 being ignored, while 0x0C gives 8, not 12.
TEST(LogFrameRecords, LengthOfAClassicRecordComesFromItsLengthByte)
{
    EXPECT_EQ(logFrameDataLength(0x08), 8);
    EXPECT_EQ(logFrameDataLength(0x18), 0);  // remote request
    EXPECT_EQ(logFrameDataLength(0x0C), 8);  // DLC above 8
    EXPECT_EQ(logFrameDataLength(0xAC), 8);  // bit 7 is a trigger mark here, not CAN FD
    EXPECT_EQ(logFrameDataLength(0x65), 5);
    EXPECT_EQ(canFdDataLength(9), 12);
    EXPECT_EQ(canFdDataLength(15), 64);
}

// The records of this group share a start of 18 bytes: type at 0, size at 2, time stamp from 6 on.
// That is why each body is checked from offset 18.
TEST(LogInfoRecords, EveryTypeHasItsSizeAndComesBack)
{
    LogIdFilterRecord filter;
    filter.ext29Enabled = 1;
    filter.singleErrorEnabled = 1;
    setIdMapBit(filter.idMap, 5);
    std::uint8_t b1[kLogIdFilterRecordSize];
    encodeLogIdFilterRecord(filter, b1);
    EXPECT_EQ(getU16(b1), 2);
    EXPECT_EQ(getU32(b1 + 2), 280u);
    EXPECT_EQ(b1[18], 1);
    // The map starts at 20, and identifier 5 is bit 5 of its first byte: 1 << 5 = 0x20.
    EXPECT_EQ(b1[20], 0x20);
    EXPECT_EQ(decodeLogIdFilterRecord(b1), filter);

    LogBitrateDetailsRecord details{{0x00000003, 0, 250000, 16'000'000, 1, 13, 2, 1, 25, 7, 0, 0, 0, 0, 0, 0}};
    std::uint8_t b3[kLogBitrateDetailsRecordSize];
    encodeLogBitrateDetailsRecord(details, b3);
    EXPECT_EQ(getU16(b3), 3);
    EXPECT_EQ(getU32(b3 + 2), 58u);
    EXPECT_EQ(getU32(b3 + 26), 250000u);
    EXPECT_EQ(b3[35], 13);
    EXPECT_EQ(getU32(b3 + 38), 25u);
    EXPECT_EQ(decodeLogBitrateDetailsRecord(b3), details);

    LogStatisticsRecord stats;
    stats.stamp = {1700000001, 250, 125, kTimeHardware};
    stats.snapshot.timestamp = 0x0102030405060708;
    stats.snapshot.rxStdData = 11;
    stats.snapshot.txFdFrames = 12;
    stats.snapshot.controllerStatus = 192;
    stats.snapshot.totalFrames = 23;
    stats.snapshot.busLoad = 37.5;
    stats.snapshot.framesPerSecondByKind[7] = 3.25;
    stats.snapshot.dataBytesPerSecond[1] = 99.5;
    stats.snapshot.transceiverDelayCompensation = 0xC0110011;
    stats.snapshot.beginTime = 1700000000;
    stats.snapshot.lastPollTime = 1700000002;
    std::uint8_t b4[kLogStatisticsRecordSize];
    encodeLogStatisticsRecord(stats, b4);
    EXPECT_EQ(getU16(b4), 4);
    EXPECT_EQ(getU32(b4 + 2), 426u);
    EXPECT_EQ(getU32(b4 + 6), 1700000001u);
    EXPECT_EQ(getU16(b4 + 14), kTimeHardware);
    EXPECT_EQ(getU16(b4 + 16), 0);
    EXPECT_EQ(le::getU64(b4 + 18), 0x0102030405060708u);
    EXPECT_EQ(getU32(b4 + 26), 11u);
    EXPECT_EQ(b4[100], 192);
    EXPECT_EQ(le::getF64(b4 + 122), 37.5);  // bus load, as the text conversion reads it
    EXPECT_EQ(getU32(b4 + 378), 0xC0110011u);
    EXPECT_EQ(getU32(b4 + 418), 1700000000u);
    EXPECT_EQ(getU32(b4 + 422), 1700000002u);
    EXPECT_EQ(decodeLogStatisticsRecord(b4), stats);

    std::uint8_t b5[kLogPauseRecordSize];
    encodeLogPauseRecord({1}, b5);
    EXPECT_EQ(getU16(b5), 5);
    EXPECT_EQ(getU32(b5 + 2), 38u);
    EXPECT_EQ(getU32(b5 + 18), 1u);
    EXPECT_EQ(decodeLogPauseRecord(b5).paused, 1u);

    LogBitrateSettingsRecord settings{{4, 0x41, {}, {500000}, {}}, 2, "500k-sample", 40'000'000};
    std::uint8_t b6[kLogBitrateSettingsRecordSize];
    encodeLogBitrateSettingsRecord(settings, b6);
    EXPECT_EQ(getU16(b6), 6);
    EXPECT_EQ(getU32(b6 + 2), 110u);
    EXPECT_EQ(getU16(b6 + 18), 4);
    // 18 for the common start plus 24 for the selection gives 42; the name field then takes 46 to
    // 65.
    EXPECT_EQ(getU32(b6 + 42), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b6 + 46), "500k-sample");
    EXPECT_EQ(getU32(b6 + 66), 40'000'000u);
    EXPECT_EQ(decodeLogBitrateSettingsRecord(b6), settings);

    LogBoardInfoRecord board;
    board.information.nets = 2;
    board.information.first_net = 1;
    std::strcpy(board.information.boardid, "Virtual CAN board");
    std::strcpy(board.information.dll_build, "libvylan 1.0");
    board.information.open_handles = 4;
    std::uint8_t b7[kLogBoardInfoRecordSize];
    encodeLogBoardInfoRecord(board, b7);
    EXPECT_EQ(getU16(b7), 7);
    EXPECT_EQ(getU32(b7 + 2), 534u);
    EXPECT_EQ(b7[18 + 29], 2);
    EXPECT_EQ(b7[533], 0);
    EXPECT_EQ(decodeLogBoardInfoRecord(b7), board);
    // Takes the texts out of their fixed character arrays: boardid becomes the description and
    // dll_build the library build.
    const LogBoardInfoFields fields = decodeLogBoardInfoFields(board.information);
    EXPECT_EQ(fields.description, "Virtual CAN board");
    EXPECT_EQ(fields.libraryBuild, "libvylan 1.0");
    EXPECT_EQ(fields.openHandles, 4);
}

// Bit 30 is set when the word is the FD word 0x00FFFFFD and the selection asks for listen only:
// 0x00FFFFFD becomes 0x40FFFFFD. If either condition is missing, the word comes back as it was.
TEST(LogInfoRecords, ListenOnlyMarksOnlyTheFdBitrateWord)
{
    BitrateSettingRecord listenOnly{};
    listenOnly.flags = kBitrateSelectionListenOnly;
    EXPECT_EQ(applyListenOnlyFdRule(0x00FFFFFD, listenOnly), 0x40FFFFFDu);
    EXPECT_EQ(applyListenOnlyFdRule(0x00000003, listenOnly), 0x00000003u);
    EXPECT_EQ(applyListenOnlyFdRule(0x00FFFFFD, BitrateSettingRecord{}), 0x00FFFFFDu);
}

}  // namespace
}  // namespace processing
