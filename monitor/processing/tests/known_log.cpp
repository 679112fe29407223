/*
 * Builds a log file with known contents, so that tests can compare results against exact values. A
 * table of frames is split into parallel arrays and handed to the real writer in three slices,
 * with bit-rate, statistics, pause and filter records written between them in a set order. The
 * frames carry literal times and the time-stamp callback returns a constant, so neither depends on
 * when a test runs. How such times print still depends on the time zone, so it has to be set to
 * UTC first.
 */
#include "known_log.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

namespace processing::test {

namespace {

constexpr std::int32_t kSecond = 1700000000;  // 2023-11-14 22:13:20 UTC

// The copy has no bounds check, so data must fit the frame's array; the longest entry passes 64
// bytes. Bytes past the data stay zero because k is value-initialized, and len is stored raw, flag
// bits included.
KnownFrame frame(std::uint32_t id, std::uint8_t len, std::vector<std::uint8_t> data, FrameTimeRecord time,
                 std::uint8_t lost = 0)
{
    KnownFrame k{};
    k.frame.id = id;
    k.frame.len = len;
    k.frame.lost = lost;
    std::copy(data.begin(), data.end(), k.frame.data);
    k.time = time;
    return k;
}

// The low part of flags carries the number of data bytes, which can differ from the length code:
// the entry with code 9 passes 12 and the one with code 15 passes 64, as CAN FD defines.
FrameTimeRecord hw(std::int32_t seconds, std::uint16_t ms, std::uint16_t us, std::uint16_t flags, std::int32_t delta,
                   std::uint32_t number)
{
    return {seconds, ms, us, static_cast<std::uint16_t>(kTimeHardware | flags), 0, delta, number};
}

FrameTimeRecord soft(std::int32_t seconds, std::uint16_t ms, std::uint16_t flags, std::int32_t delta,
                     std::uint32_t number)
{
    return {seconds, ms, 0, flags, 0, delta, number};
}

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t step)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * step);
    return bytes;
}

LogRunInfo runInfo()
{
    LogRunInfo info;
    info.interfaceStatus.hardware = 0x1100;
    info.interfaceStatus.firmware = 0x0203;
    info.interfaceStatus.driver = 0x0305;
    info.interfaceStatus.dll = 0x0407;
    info.interfaceStatus.boardstatus = 0x12345678;
    std::strcpy(info.interfaceStatus.boardid, "PHANTBUS");
    info.interfaceStatus.features = 0x8A20;
    info.interfaceInformationRead = true;
    info.interfaceInformation.nets = 2;
    info.interfaceInformation.first_net = 1;
    std::strcpy(info.interfaceInformation.boardid, "Virtual CAN board");
    std::strcpy(info.interfaceInformation.variant, "FD");
    std::strcpy(info.interfaceInformation.drv_build, "driver 1.2.3");
    std::strcpy(info.interfaceInformation.dll_build, "library 4.5.6");
    info.interfaceInformation.open_handles = 5;
    info.extendedFeatures = 0x00088A23;
    info.secondFirmwareVersion = 0x0102;
    info.transceiverType = 3;
    info.bitrateWord = 2;
    info.bitrateText = "500.0";
    info.bitrateDetails.baud = 2;
    info.bitrateDetails.rate = 500000;
    info.bitrateDetails.clock = 16000000;
    info.bitrateDetails.tq_pre_sp = 13;
    info.bitrateDetails.tq_post_sp = 2;
    info.bitrateDetails.sjw = 1;
    info.bitrateSelection.mode = 1;
    info.bitrateSelection.nominal.value = 2;
    info.bitrateConfigName = "Office";
    info.netNumber = 42;
    for (unsigned id = 0x100; id <= 0x10F; ++id)
        info.idEnableStates[id] = 2;
    info.programVersion = {8, 73};
    return info;
}

StatisticsSnapshot snapshot()
{
    StatisticsSnapshot s;
    s.timestamp = 77;
    s.rxStdData = 1000;
    s.txStdData = 10;
    s.rxExtData = 200;
    s.txExtData = 20;
    s.rxStdRtr = 3;
    s.rxExtRtr = 4;
    s.errorFrames = 2;
    s.rxDataBytes = 8000;
    s.txDataBytes = 80;
    s.rxFdFrames = 12;
    s.bitCount = 123456789;
    s.rxErrorCounter = 5;
    s.txErrorCounter = 130;
    s.controllerStatus = 64;
    // The sum of the six data and remote counts above: 1000 + 10 + 200 + 20 + 3 + 4 = 1237. The 2
    // error frames are not part of it.
    s.totalFrames = 1237;
    s.busLoad = 12.345;
    s.peakBusLoad = 50.5;
    s.framesPerSecond = 410.6;
    s.framesPerSecondByKind = {300, 3, 1, 0, 100, 6, 0.4, 0};
    s.fdFramesPerSecond = {4, 0};
    s.dataBytesPerSecond = {2400, 24};
    s.transceiverDelayCompensation = 0x40120005;
    s.beginTime = kSecond - 60;
    s.lastPollTime = kSecond + 2;
    return s;
}

}  // namespace

// Order and count matter to callers: writeKnownLog cuts the table at indexes 5 and 9, and the
// queue test expects 14 frame lines. The last argument of hw and soft numbers the frames from 1,
// so index 4 is frame 5.
std::vector<KnownFrame> knownFrames()
{
    // The deltas are literals, not differences of the times. Some event payloads repeat values set
    // elsewhere, in little-endian order: 20 A1 07 00 is 500000, the bit rate in runInfo, and 15 CD
    // 5B 07 is 123456789, the bitCount in snapshot.
    return {
        frame(0x123, 8, {'H', 'e', 'l', 'l', 'o', '!', 0x01, 0x02}, hw(kSecond, 1, 2, 8, 1500, 1)),
        frame(0x20000000 | 0x18FF1234, 3, {0xAA, 0xBB, 0xCC}, hw(kSecond, 2, 500, 3, 1000500, 2)),
        frame(0x100, 0x20 | 0x10 | 8, {}, hw(kSecond, 3, 0, 0, kDeltaLimit, 3)),
        frame(0x0AB, 9, counting(12, 1), hw(kSecond, 4, 4, kTimeFd | 12, -2500, 4)),
        frame(0x20000000 | 0x1234567, 15, counting(64, 3),
              hw(kSecond, 5, 5, kTimeFd | kTimeFdNoBitrateSwitch | kTimeFdLastReservedFF | 64,
                 static_cast<std::int32_t>(0x80000001u), 5)),
        frame(0x40000000, 6, {0x00, 0xC0, 0x00, 0x02, 0x00, 0x00}, hw(kSecond, 6, 0, 6, 10, 6)),
        frame(0x40000001, 8, {0x02, 0, 0, 0, 0x20, 0xA1, 0x07, 0x00}, hw(kSecond, 7, 0, 8, 10, 7)),
        frame(0x40000002, 5, {0x4C, 0x42, 5, 130, 0}, hw(kSecond, 8, 0, 5, 10, 8)),
        frame(0x40000003, 8, {0x15, 0xCD, 0x5B, 0x07, 0, 0, 0, 0}, hw(kSecond, 9, 0, 8, 10, 9)),
        frame(0x7FF, 2, {0x01, 0x02}, hw(0, 0, 0, 2, 5, 10)),
        frame(0x001, 0, {}, soft(kSecond + 1, 999, 0, -1, 11), 3),
        frame(0x002, 0x40 | 4, {0x20, 0x41, 0x42, 0x21}, soft(kSecond + 1, 999, 4, 12345, 12)),
        frame(0x20000000 | 0x1ABCDEF, 0x60 | 0x10 | 4, {}, soft(kSecond + 2, 0, 0, 7, 13)),
        frame(0x3FF, 0xA0 | 12, counting(8, 17), soft(kSecond + 2, 10, 8, 0, 14)),
    };
}

void writeKnownLog(const std::filesystem::path& path)
{
    CTriggerSettings trigger;
    trigger.interfaceCopy = {10000000, 0, 16000000, 0x12000042, true};
    CLogFileWriter writer(nullptr, nullptr, &trigger);
    LogWriterSettings settings;
    settings.path = path.string();
    settings.overwrite = true;
    settings.runInfo = runInfo();
    // Ignores the stamp it is given, so anything timed through it gets second kSecond + 2 with 250
    // ms and 125 us.
    settings.timestampToAbsTime = [](std::uint64_t) { return LogTimeStamp{kSecond + 2, 250, 125, kTimeHardware}; };
    std::string message;
    if (!writer.Open(settings, &message))
        throw std::runtime_error("cannot open the known log: " + message);

    const std::vector<KnownFrame> all = knownFrames();
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * all.size());
    // Splits the entries into two arrays with matching indexes, since the writer takes frames and
    // times separately. first + count must not exceed all.size(); out is sized for the whole table
    // and so serves each slice.
    const auto writeFrames = [&](std::size_t first, std::size_t count) {
        std::vector<CapturedFrame> frames;
        std::vector<FrameTimeRecord> times;
        for (std::size_t i = first; i < first + count; ++i) {
            frames.push_back(all[i].frame);
            times.push_back(all[i].time);
        }
        if (!writer.WriteFrames(frames.data(), FrameRecordMode::OwnTime, sizeof(CapturedFrame), out.data(), out.size(),
                                0, times.data(), static_cast<std::uint32_t>(count), false))
            throw std::runtime_error("cannot write frames: " + writer.LastError());
    };

    writeFrames(0, 5);
    // Starts from the 500 kbit/s details, so fields not set below keep their values, among them
    // the 16 MHz clock. With 6 + 2 = 8 ticks of that clock per data bit, rate_d is 16000000 / 8 =
    // 2000000.
    BitrateDetails details = settings.runInfo.bitrateDetails;
    BitrateSettingRecord selection{};
    selection.mode = 3;
    selection.flags = 0x0041;  // CAN FD, no automatic retransmission
    selection.nominal.timing = {2, 13, 2, 1};
    selection.data.timing = {1, 5, 2, 2};
    details.baud = 0x00FFFFFD;
    details.rate_d = 2000000;
    details.tq_pre_sp_d = 6;
    details.tq_post_sp_d = 2;
    details.sjw_d = 2;
    writer.WriteBitrateRecords(&details, &selection, 3, "Lab FD", false);
    writer.WriteStatisticsRecord(snapshot(), false);
    writeFrames(5, 4);
    writer.WritePauseRecord(true);
    writer.WritePauseRecord(false);
    std::array<std::uint8_t, 2048> states{};
    for (unsigned id = 0x7F0; id <= 0x7FF; ++id)
        states[id] = 2;
    states[0x005] = 3;
    writer.WriteIdFilterRecord(true, true, states);
    writeFrames(9, all.size() - 9);
    writer.Close(true);
}

void writeKnownIdDescriptions(const std::filesystem::path& path)
{
    // Binary mode keeps the carriage returns and line feeds exactly as written. The identifiers
    // are those of the first three known frames: 256 is 0x100 in decimal, and 0x18FF1234 leaves
    // out the 0x20000000 bit that its frame carries.
    std::ofstream out(path, std::ios::binary);
    out << "Id\t29-bit\tRTR\tDescription\r\n"
        << "0x123\t0\t0\tEngine speed\r\n"
        << "256\tfalse\t1\tStatus request\r\n"
        << "0x18FF1234\t1\t\tJ1939 proprietary\r\n";
}

void useUtc()
{
    // The 1 replaces a TZ that is already set. tzset must follow, because functions such as
    // localtime_r need not read the variable again by themselves.
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace processing::test
