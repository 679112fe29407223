// The log-file writer on real files, read back through the record walk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <tuple>

#include "log_test_files.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"

namespace processing {
namespace {

namespace fs = std::filesystem;
using test::headerOf;
using test::Walk;
using test::walkLog;

// Stands in for the conversion queue and keeps what the writer reports, in order. File names are
// cut to their last part, so expectations need not know the scratch folder.
class RecordingQueue : public LogConvertNotifier {
public:
    void StartThread() override { ++started; }
    void Notify(const std::string& fileName, const std::string& idPath, LogFileState state) override
    {
        notices.emplace_back(fs::path(fileName).filename().string(), idPath, state);
    }
    int started = 0;
    std::vector<std::tuple<std::string, std::string, LogFileState>> notices;
};

// Frames as reception hands them over: CMSG_T or CMSG_X records with one
// time record each.
template <typename Record>
struct Batch {
    std::vector<Record> frames;
    std::vector<FrameTimeRecord> times;
    std::uint32_t size() const { return static_cast<std::uint32_t>(frames.size()); }
};

// Builds frames whose content follows from their index: index 2500 would have identifier 2500 -
// 2048 = 452, length 2500 % 9 = 7 and a time 2.5 seconds after the first. The length in the flags
// matches the one in the frame, and the frame numbers start at firstNumber, which lets a second
// batch continue the count.
Batch<CMSG_T> classicFrames(std::uint32_t count, std::uint32_t firstNumber = 1)
{
    Batch<CMSG_T> batch;
    std::uint32_t number = firstNumber;
    for (std::uint32_t i = 0; i < count; ++i) {
        CMSG_T frame{};
        frame.id = static_cast<std::int32_t>(i % 2048);
        frame.len = static_cast<std::uint8_t>(i % 9);
        frame.msg_lost = static_cast<std::uint8_t>(i % 3);
        for (int b = 0; b < 8; ++b)
            frame.data[b] = static_cast<std::uint8_t>(i + b);
        batch.frames.push_back(frame);
        batch.times.push_back({static_cast<std::int32_t>(1700000000 + i / 1000), static_cast<std::uint16_t>(i % 1000),
                               static_cast<std::uint16_t>(i % 7), static_cast<std::uint16_t>(kTimeHardware | (i % 9)),
                               0, 100, number});
        number = nextFrameNumber(number);
    }
    return batch;
}

// Googletest builds a new fixture for each test, so folder, queues and trigger settings are set up
// anew. The writers hold pointers to these members and are locals of the test bodies, so they are
// gone before the members are.
class LogWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<CLogFileWriter> makeWriter(TickClock tickCount = {})
    {
        return std::make_unique<CLogFileWriter>(&mainQueue_, &preQueue_, &trigger_, std::move(tickCount));
    }

    // The name usually comes without extension; the writer then appends its own. The program
    // version equals the one walkLog hands to the reader.
    LogWriterSettings settingsFor(const std::string& name) const
    {
        LogWriterSettings settings;
        settings.path = (folder_ / name).string();
        settings.runInfo.programVersion = {8, 73};
        return settings;
    }

    template <typename Record>
    bool write(CLogFileWriter& writer, const Batch<Record>& batch, bool toPreTrigger = false)
    {
        // The buffer holds at most kMaxFramesPerWrite frames even if the batch is larger, so a
        // large batch has to pass through it in portions.
        std::vector<std::uint8_t> out(kOutputBytesPerFrame * std::min(batch.size(), kMaxFramesPerWrite));
        // The 0 is the index of the first frame to write, and sizeof(Record) is the step from one
        // frame to the next.
        return writer.WriteFrames(batch.frames.data(), FrameRecordMode::OwnTime, sizeof(Record), out.data(), out.size(),
                                  0, batch.times.data(), batch.size(), toPreTrigger);
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to make the comparisons
        // stable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Frame numbers of the frame records of a file.
    std::vector<std::uint32_t> frameNumbers(const std::string& name) const
    {
        const Walk walk = walkLog(folder_ / name);
        // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return
        // void. A file that breaks off still fails the test, and the name tells which.
        EXPECT_EQ(walk.end, LogReadResult::End) << name << ": " << walk.message;
        std::vector<std::uint32_t> numbers;
        for (const auto& record : walk.records)
            if (record.type == kLogRecordFrame)
                numbers.push_back(decodeLogFrameRecord(record.first<kLogFrameRecordSize>()).time.frameNumber);
        return numbers;
    }

    fs::path folder_ = orvek::test::makeScratchFolder("writer");
    RecordingQueue mainQueue_;
    RecordingQueue preQueue_;
    // The writer reads these settings through its pointer, so a test fills them before Open to see
    // them in the file header.
    CTriggerSettings trigger_;
};

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> numbers(count);
    for (std::uint32_t i = 0; i < count; ++i)
        numbers[i] = first + i;
    return numbers;
}

// One run writes each kind of record once or more, then the whole file is walked and compared with
// the input. The expectations on the header show from which source the writer takes a value: the
// run information, the trigger settings or the writer settings.
TEST_F(LogWriterTest, EveryRecordTypeIsWrittenAndWalkedBack)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("all");
    trigger_.triggerMode = true;
    trigger_.start_can_check = true;
    trigger_.startFrame.can_id_from = 0x100;
    trigger_.number_check = true;
    trigger_.number_value = 50;
    // The header gets its timestamp frequency, controller type, board serial and single-error flag
    // from this copy.
    trigger_.interfaceCopy = {80'000'000, 7, 80'000'000, 0x01000123, true};
    LogRunInfo& info = settings.runInfo;
    info.interfaceStatus.features = 0x20;
    // With this set, a board information record follows the file header; a run that leaves it
    // unset has frames right behind the header, as the next test counts on.
    info.interfaceInformationRead = true;
    std::strcpy(info.interfaceInformation.dll_build, "vylan 1.0");
    info.extendedFeatures = 0x8000;
    // The plain FD word goes in, and because the selection below asks for listen only, the
    // listen-only word is expected in the header, in its details block and in the later details
    // record.
    info.bitrateWord = kBitrateWordFd;
    info.bitrateDetails.baud = kBitrateWordFd;
    info.bitrateDetails.rate = 500000;
    info.bitrateSelection.flags = kBitrateSelectionListenOnly | 1;
    // Longer than its field of 20 bytes, so the header keeps the first 20 characters, "a
    // configuration name".
    info.bitrateConfigName = "a configuration name longer than twenty";
    info.bitrateText = "CAN FD";
    info.netNumber = 42;
    info.idEnableStates[0x10] = 2;
    info.idEnableStates[0x11] = 3;  // only state 2 counts as enabled in the header
    info.ext29Disabled = true;
    settings.idDescriptionPath = "/tmp/ids.txt";
    // Turns the raw time stamp of a statistics snapshot into the time stamp of its record. The
    // snapshot's 5,000,000 / 1000 gives 5000 seconds, and the fixed parts 1 and 2 prove that this
    // function was called.
    settings.timestampToAbsTime = [](std::uint64_t stamp) {
        return LogTimeStamp{static_cast<std::uint32_t>(stamp / 1000), 1, 2, kTimeHardware};
    };
    std::string message;
    ASSERT_TRUE(writer->Open(settings, &message)) << message << writer->LastError();

    const Batch<CMSG_T> classic = classicFrames(3);
    ASSERT_TRUE(write(*writer, classic));
    Batch<CMSG_X> fd;
    // No data, a length between and the full 64 bytes. The length byte stays at 0x89 for all
    // three; the number of stored bytes comes from the low byte of the time flags.
    for (std::uint16_t n : {0, 12, 64}) {
        CMSG_X frame{};
        frame.id = 0x20000000 | (0x1000 + n);
        frame.len = 0x89;
        frame.msg_lost = 1;
        for (int b = 0; b < 64; ++b)
            frame.data[b] = static_cast<std::uint8_t>(0xC0 + b);
        fd.frames.push_back(frame);
        fd.times.push_back(
            {1700000001, 5, 6, static_cast<std::uint16_t>(kTimeFd | kTimeFdLastReservedFF | n), 0, 7, 4u + n});
    }
    ASSERT_TRUE(write(*writer, fd));
    std::array<std::uint8_t, 2048> states{};
    // State 5 tells the filter record from the header: it counts here, though the header takes
    // state 2 alone.
    states[3] = 2;
    states[4] = 5;
    ASSERT_TRUE(writer->WriteIdFilterRecord(true, false, states));
    BitrateDetails details = info.bitrateDetails;
    // Changed so that the settings record shows where its controller clock comes from: the
    // details, not the 80,000,000 of the trigger settings.
    details.clock = 40'000'000;
    // One call writes two records, type 3 with the details and then type 6 with the selection,
    // options and name.
    ASSERT_TRUE(writer->WriteBitrateRecords(&details, &info.bitrateSelection, 3, "cfg", false));
    StatisticsSnapshot snapshot;
    snapshot.timestamp = 5'000'000;
    snapshot.busLoad = 12.5;
    snapshot.lastPollTime = 1700000003;
    ASSERT_TRUE(writer->WriteStatisticsRecords(snapshot));
    ASSERT_TRUE(writer->WritePauseRecord(true));
    ASSERT_TRUE(writer->WritePauseRecord(false));
    const std::string mainName = writer->MainFileName();
    ASSERT_TRUE(writer->Close(false));

    EXPECT_EQ(fs::path(mainName).filename(), "all.qrmlog");
    const Walk walk = walkLog(mainName);
    ASSERT_EQ(walk.end, LogReadResult::End) << walk.message;
    // The checks below pick records by index and depend on this order: header, board information,
    // three classic frames, three FD frames, filter, the two bit-rate records, statistics and two
    // pauses.
    const std::vector<std::uint16_t> expectedTypes = {1000, 7, 0, 0, 0, 16, 16, 16, 2, 3, 6, 4, 5, 5};
    std::vector<std::uint16_t> types;
    for (const auto& record : walk.records)
        types.push_back(record.type);
    ASSERT_EQ(types, expectedTypes);

    const LogFileHeader header = headerOf(walk.records[0]);
    EXPECT_EQ(header.recordLength, kLogHeaderSize);
    EXPECT_EQ(header.bitrateWord, kBitrateWordFdListenOnly);
    EXPECT_EQ(header.bitrateDetails.baud, kBitrateWordFdListenOnly);
    EXPECT_EQ(header.bitrateConfigName, "a configuration name");
    EXPECT_EQ(header.bitrateText, "CAN FD");
    EXPECT_EQ(header.netNumber, 42);
    EXPECT_TRUE(idMapBit(header.idMap, 0x10));
    EXPECT_FALSE(idMapBit(header.idMap, 0x11));
    EXPECT_EQ(header.ext29Enabled, 0);
    EXPECT_EQ(header.interfaceStatus.features, 0x20);
    EXPECT_EQ(header.interfaceBlockSize, 29u);
    EXPECT_EQ(header.timestampFrequency, 80'000'000u);
    EXPECT_EQ(header.controllerType, 7);
    EXPECT_EQ(header.boardSerial, 0x01000123u);
    EXPECT_EQ(header.singleErrorEnabled, 1);
    EXPECT_EQ(header.extendedFeatures, 0x8000u);
    EXPECT_EQ(header.folder, folder_.string() + "/");
    EXPECT_EQ(header.fileName, "all.qrmlog");
    EXPECT_EQ(header.idDescriptionPath, "/tmp/ids.txt");
    // Without a split there is no serial, which the header marks with -1.
    EXPECT_EQ(header.serial, -1);
    EXPECT_EQ(header.preTrigger, 0);
    EXPECT_NE(header.guid, (std::array<std::uint8_t, 16>{}));
    EXPECT_EQ(header.programMajor, 8u);
    EXPECT_EQ(header.programMinor, 73u);
    EXPECT_EQ(header.programName, "Lumora");
    EXPECT_EQ(header.magic, kLogMagic);
    EXPECT_EQ(header.formatMinor, 23u);
    EXPECT_NE(header.startTime, 0u);
    EXPECT_EQ(header.osVersion.structureSize, 148u);
    EXPECT_EQ(header.startTrigger, trigger_.StartSummary());
    EXPECT_EQ(header.endTrigger, trigger_.EndSummary());
    EXPECT_NE(header.startTrigger.find("id_from:256"), std::string::npos);

    EXPECT_EQ(decodeLogBoardInfoRecord(walk.records[1].first<kLogBoardInfoRecordSize>()).information,
              info.interfaceInformation);
    for (std::size_t i = 0; i < 3; ++i) {
        const LogFrameRecord r = decodeLogFrameRecord(walk.records[2 + i].first<kLogFrameRecordSize>());
        EXPECT_TRUE(sameTimeRecord(r.time, classic.times[i]));
        EXPECT_EQ(r.id, static_cast<std::uint32_t>(classic.frames[i].id));
        EXPECT_EQ(r.len, classic.frames[i].len);
        EXPECT_EQ(r.lost, classic.frames[i].msg_lost);
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), classic.frames[i].data));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& bytes = walk.records[5 + i].bytes;
        const LogFdFrameRecord r = decodeLogFdFrameRecord(bytes);
        const std::size_t n = fd.times[i].flags & 0xFF;
        EXPECT_EQ(bytes.size(), std::max<std::size_t>(38, 34 + n));
        EXPECT_TRUE(sameTimeRecord(r.time, fd.times[i]));
        EXPECT_EQ(r.id, static_cast<std::uint32_t>(fd.frames[i].id));
        EXPECT_EQ(r.len, 0x89);
        EXPECT_EQ(r.lost, 1);
        // Only the first n bytes are stored, so the rest of the 64 is not compared.
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.begin() + n, fd.frames[i].data));
    }
    const LogIdFilterRecord filter = decodeLogIdFilterRecord(walk.records[8].first<kLogIdFilterRecordSize>());
    EXPECT_EQ(filter.ext29Enabled, 1);
    EXPECT_EQ(filter.singleErrorEnabled, 0);
    EXPECT_EQ(filter.idMap[0], 0x18);  // identifiers 3 and 4: states of 2 or more
    const LogBitrateDetailsRecord detailsRecord =
        decodeLogBitrateDetailsRecord(walk.records[9].first<kLogBitrateDetailsRecordSize>());
    EXPECT_EQ(detailsRecord.details.baud, kBitrateWordFdListenOnly);
    EXPECT_EQ(detailsRecord.details.rate, 500000u);
    const LogBitrateSettingsRecord bitrateSettings =
        decodeLogBitrateSettingsRecord(walk.records[10].first<kLogBitrateSettingsRecordSize>());
    EXPECT_EQ(bitrateSettings.selection, info.bitrateSelection);
    EXPECT_EQ(bitrateSettings.retransmissionOptions, 3u);
    EXPECT_EQ(bitrateSettings.configName, "cfg");
    EXPECT_EQ(bitrateSettings.controllerClock, 40'000'000u);
    const LogStatisticsRecord stats = decodeLogStatisticsRecord(walk.records[11].first<kLogStatisticsRecordSize>());
    EXPECT_EQ(stats.stamp, (LogTimeStamp{5000, 1, 2, kTimeHardware}));
    EXPECT_EQ(stats.snapshot, snapshot);
    // The writer remembers the last poll time of the snapshot, here 1700000003, not its time
    // stamp.
    EXPECT_EQ(writer->LastStatisticsValue(), 1700000003u);
    EXPECT_EQ(decodeLogPauseRecord(walk.records[12].first<kLogPauseRecordSize>()).paused, 1u);
    EXPECT_EQ(decodeLogPauseRecord(walk.records[13].first<kLogPauseRecordSize>()).paused, 0u);
}

// Frames without their own time get one time record for the whole call. The record's frame number
// belongs to index 0 of the array, not to the first frame written.
TEST_F(LogWriterTest, FramesWithoutTimeStampsShareTheBatchTimeAndCountOn)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("plain");
    ASSERT_TRUE(writer->Open(settings));
    std::vector<CMSG> frames(6);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].id = static_cast<std::int32_t>(i);
    const FrameTimeRecord batchTime{1700000000, 10, 0, 0, 0, 25, 0xFFFFFFFE};
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * 4);
    // Starts at index 2 and writes 4 frames. Index 1 would be 0xFFFFFFFF; 0 is skipped as a frame
    // number, so index 2 gets 1 and index 5 gets 4.
    ASSERT_TRUE(writer->WriteFrames(frames.data(), FrameRecordMode::SharedTime, sizeof(CMSG), out.data(), out.size(), 2,
                                    &batchTime, 4, false));
    const std::string name = fs::path(writer->MainFileName()).filename();
    ASSERT_TRUE(writer->Close(false));

    const Walk walk = walkLog(folder_ / name);
    ASSERT_EQ(walk.records.size(), 5u);
    const std::vector<std::uint32_t> numbers = frameNumbers(name);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 4}));  // 0xFFFFFFFE + 2 wraps past 0
    for (std::size_t i = 0; i < 4; ++i) {
        const LogFrameRecord r = decodeLogFrameRecord(walk.records[1 + i].first<kLogFrameRecordSize>());
        EXPECT_EQ(r.id, 2 + i);
        EXPECT_EQ(r.time.seconds, 1700000000);
        EXPECT_EQ(r.time.milliseconds, 10);
        // The batch's delta of 25 goes to the first frame written; the others are marked with -1.
        EXPECT_EQ(r.time.delta, i == 0 ? 25 : -1);
    }
}

TEST_F(LogWriterTest, BatchesLargerThanOneWriteAreWrittenWhole)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("big");
    ASSERT_TRUE(writer->Open(settings));
    ASSERT_TRUE(write(*writer, classicFrames(25000)));
    const std::string name = fs::path(writer->MainFileName()).filename();
    ASSERT_TRUE(writer->Close(false));
    EXPECT_EQ(frameNumbers(name), range(1, 25000));
}

TEST_F(LogWriterTest, SplitSeriesIsNamedAndNumbered)
{
    // Before any Open, and so without a split, the limit reads 0.
    EXPECT_EQ(makeWriter()->FramesPerFile(), 0u);
    struct Case {
        std::int32_t sizeKb, frames;
        std::uint32_t perFile;
    };
    // The size is turned into classic records of 38 bytes: 100 * 1000 / 38 = 2631. Limits below
    // 1000 frames are raised to 1000, so 10 KB (263 frames) and 10 frames both end there. In the
    // case with both set, the 1500 frames apply, not the 2631 from the size.
    for (const Case c :
         {Case{10, 0, 1000}, Case{100, 0, 2631}, Case{0, 10, 1000}, Case{0, 1500, 1500}, Case{100, 1500, 1500}}) {
        auto writer = makeWriter();
        LogWriterSettings settings = settingsFor("size");
        // Each round uses the same name and Close(true) keeps the empty file, so the next Open
        // would be refused without this.
        settings.overwrite = true;
        settings.splitSizeKb = c.sizeKb;
        settings.splitFrames = c.frames;
        ASSERT_TRUE(writer->Open(settings));
        EXPECT_EQ(writer->FramesPerFile(), c.perFile) << c.sizeKb << "/" << c.frames;
        writer->Close(true);
    }

    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("series");
    settings.splitFrames = 1000;
    settings.convert = true;
    settings.idDescriptionPath = "ids.txt";
    ASSERT_TRUE(writer->Open(settings));
    const Batch<CMSG_T> frames = classicFrames(2500);
    // Five writes of 500 frames from the same arrays; only the start index moves. The limit of
    // 1000 is reached at the end of the second and fourth write, which leaves 500 frames for the
    // third file.
    for (std::uint32_t first = 0; first < 2500; first += 500) {
        std::vector<std::uint8_t> out(kOutputBytesPerFrame * 500);
        ASSERT_TRUE(writer->WriteFrames(frames.frames.data(), FrameRecordMode::OwnTime, sizeof(CMSG_T), out.data(),
                                        out.size(), first, frames.times.data(), 500, false));
    }
    ASSERT_TRUE(writer->Close(false));

    // The last name is left over from the size cases above.
    EXPECT_EQ(files(), (std::vector<std::string>{"series-00000.qrmlog", "series-00001.qrmlog", "series-00002.qrmlog",
                                                 "size-00000.qrmlog"}));
    EXPECT_EQ(frameNumbers("series-00000.qrmlog"), range(1, 1000));
    EXPECT_EQ(frameNumbers("series-00001.qrmlog"), range(1001, 1000));
    EXPECT_EQ(frameNumbers("series-00002.qrmlog"), range(2001, 500));
    std::array<std::uint8_t, 16> guid{};
    for (int serial = 0; serial < 3; ++serial) {
        const Walk walk = walkLog(folder_ / ("series-0000" + std::to_string(serial) + ".qrmlog"));
        const LogFileHeader header = headerOf(walk.records.at(0));
        EXPECT_EQ(header.serial, serial);
        // The header keeps the configured name without the serial.
        EXPECT_EQ(header.fileName, "series.qrmlog");
        if (serial == 0)
            guid = header.guid;
        EXPECT_EQ(header.guid, guid);  // one run, one identifier
    }

    using N = std::tuple<std::string, std::string, LogFileState>;
    EXPECT_EQ(mainQueue_.started, 1);
    // A file is reported as finished before the next one is opened, and the path of the identifier
    // descriptions goes along with each notice.
    EXPECT_EQ(mainQueue_.notices, (std::vector<N>{
                                      {"series-00000.qrmlog", "ids.txt", LogFileState::Opened},
                                      {"series-00000.qrmlog", "ids.txt", LogFileState::Finished},
                                      {"series-00001.qrmlog", "ids.txt", LogFileState::Opened},
                                      {"series-00001.qrmlog", "ids.txt", LogFileState::Finished},
                                      {"series-00002.qrmlog", "ids.txt", LogFileState::Opened},
                                      {"series-00002.qrmlog", "ids.txt", LogFileState::Finished},
                                  }));
    EXPECT_TRUE(preQueue_.notices.empty());
}

TEST_F(LogWriterTest, RingSeriesWrapsItsSerials)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("ring");
    settings.splitFrames = 1000;
    settings.ringFiles = 3;
    ASSERT_TRUE(writer->Open(settings));
    const Batch<CMSG_T> frames = classicFrames(4500);
    for (std::uint32_t first = 0; first < 4500; first += 1000) {
        std::vector<std::uint8_t> out(kOutputBytesPerFrame * 1000);
        const std::uint32_t n = std::min(1000u, 4500 - first);
        ASSERT_TRUE(writer->WriteFrames(frames.frames.data(), FrameRecordMode::OwnTime, sizeof(CMSG_T), out.data(),
                                        out.size(), first, frames.times.data(), n, false));
    }
    ASSERT_TRUE(writer->Close(false));
    // Serials 0, 1, 2, 0, 1: the fourth and fifth thousand replace the first two files.
    EXPECT_EQ(files(), (std::vector<std::string>{"ring-00000.qrmlog", "ring-00001.qrmlog", "ring-00002.qrmlog"}));
    // The two replaced files hold only their newest frames: overwriting a ring file starts it
    // afresh and does not append.
    EXPECT_EQ(frameNumbers("ring-00000.qrmlog"), range(3001, 1000));
    EXPECT_EQ(frameNumbers("ring-00001.qrmlog"), range(4001, 500));
    EXPECT_EQ(frameNumbers("ring-00002.qrmlog"), range(2001, 1000));

    auto single = makeWriter();
    LogWriterSettings singleSettings = settingsFor("one");
    singleSettings.splitFrames = 1000;
    singleSettings.ringFiles = 1;  // one file is no ring: serials count on
    ASSERT_TRUE(single->Open(singleSettings));
    // Each call fills a file, and a full file opens the next at once: serial 0 gives way to 1 and
    // then to 2, which stays although it holds no frame.
    ASSERT_TRUE(write(*single, classicFrames(1000)));
    ASSERT_TRUE(write(*single, classicFrames(1000)));
    ASSERT_TRUE(single->Close(false));
    EXPECT_TRUE(fs::exists(folder_ / "one-00002.qrmlog"));
}

// The highest serial is sought among main and pre-trigger files together: 3 and 7 give 8, and both
// new files get it, so the pair stays in step.
TEST_F(LogWriterTest, AppendedSeriesContinuesAfterTheHighestSerial)
{
    test::writeFile(folder_ / "cont-00003.qrmlog", {});
    test::writeFile(folder_ / "cont-pretrig-00007.qrmlog", {});
    test::writeFile(folder_ / "cont-x.qrmlog", {});  // not a serial: ignored
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("cont");
    settings.splitFrames = 1000;
    settings.append = true;
    settings.preTrigger = true;
    ASSERT_TRUE(writer->Open(settings));
    EXPECT_EQ(fs::path(writer->MainFileName()).filename(), "cont-00008.qrmlog");
    EXPECT_EQ(fs::path(writer->PreTriggerFileName()).filename(), "cont-pretrig-00008.qrmlog");
    ASSERT_TRUE(writer->Close(false));
}

// The time split is due once the tick count reaches the deadline, also
// when the deadline lies beyond the wrap of the 32-bit tick count; after
// the trigger the split counts from then.
TEST_F(LogWriterTest, TimeSplitIsDueAtTheDeadlineTickAcrossTheWrap)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t restartAfter;  // 0: no restart
        std::uint32_t writeAfter;
        bool split;
    };
    // The split time is one second, so the deadline is the start, or the restart, plus 1000 ticks.
    // In the last two cases the restart falls 201 ticks ahead of the wrap, so the deadline is tick
    // 799, which is 500 + 1000 = 1500 after the start.
    const Case cases[] = {
        {5000, 0, 999, false},
        {5000, 0, 1000, true},
        {5000, 0, 1001, true},
        {0xFFFFFFFFu - 499, 0, 999, false},  // deadline 500 after the wrap
        {0xFFFFFFFFu - 499, 0, 1000, true},
        {0xFFFFFFFFu - 499, 0, 1001, true},
        {0xFFFFFFFFu, 0, 999, false},  // the wrap right after the start
        {0xFFFFFFFFu, 0, 1000, true},
        {0xFFFFFFFFu - 700, 500, 1499, false},  // restarted before the wrap
        {0xFFFFFFFFu - 700, 500, 1500, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << "+" << c.writeAfter);
        const std::string name = "tick" + std::to_string(index++);
        std::uint32_t tick = c.start;
        // The writer asks this function for the time, so assigning tick moves its clock. The
        // variable is declared first and therefore outlives the writer.
        auto writer = makeWriter([&] { return tick; });
        LogWriterSettings settings = settingsFor(name);
        settings.splitSeconds = 1;
        ASSERT_TRUE(writer->Open(settings));
        if (c.restartAfter) {
            tick = c.start + c.restartAfter;
            writer->RestartSplitTimer();
        }
        tick = c.start + c.writeAfter;
        ASSERT_TRUE(write(*writer, classicFrames(1)));
        const std::string current = fs::path(writer->MainFileName()).filename();
        ASSERT_TRUE(writer->Close(true));
        EXPECT_EQ(current, name + (c.split ? "-00001.qrmlog" : "-00000.qrmlog"));
    }
}

// Both files belong to one run and share its identifier, but the pre-trigger file does not follow
// the time split.
TEST_F(LogWriterTest, PreTriggerFileSplitsByCountOnlyAndIsMarked)
{
    std::uint32_t tick = 1000;
    auto writer = makeWriter([&] { return tick; });
    LogWriterSettings settings = settingsFor("trig");
    settings.preTrigger = true;
    settings.splitFrames = 1000;
    settings.splitSeconds = 1;
    ASSERT_TRUE(writer->Open(settings));
    ASSERT_TRUE(write(*writer, classicFrames(10), true));
    ASSERT_TRUE(write(*writer, classicFrames(10)));
    // From 1000 to 2100, past the deadline at tick 2000. The pre-trigger write comes first and
    // must stay in its file.
    tick += 1100;
    ASSERT_TRUE(write(*writer, classicFrames(10), true));
    ASSERT_TRUE(write(*writer, classicFrames(10)));  // the time split moves the main file on
    ASSERT_TRUE(writer->Close(false));

    EXPECT_EQ(files(),
              (std::vector<std::string>{"trig-00000.qrmlog", "trig-00001.qrmlog", "trig-pretrig-00000.qrmlog"}));
    const Walk pre = walkLog(folder_ / "trig-pretrig-00000.qrmlog");
    const LogFileHeader preHeader = headerOf(pre.records.at(0));
    EXPECT_EQ(preHeader.preTrigger, 1);
    EXPECT_EQ(preHeader.serial, 0);
    EXPECT_EQ(pre.count(kLogRecordFrame), 20u);
    const LogFileHeader mainHeader = headerOf(walkLog(folder_ / "trig-00000.qrmlog").records.at(0));
    EXPECT_EQ(mainHeader.preTrigger, 0);
    EXPECT_EQ(mainHeader.guid, preHeader.guid);
    EXPECT_EQ(headerOf(walkLog(folder_ / "trig-00001.qrmlog").records.at(0)).serial, 1);

    auto plain = makeWriter();
    LogWriterSettings plainSettings = settingsFor("plain");
    plainSettings.preTrigger = true;
    ASSERT_TRUE(plain->Open(plainSettings));
    EXPECT_EQ(fs::path(plain->PreTriggerFileName()).filename(), "plain-pretrig.qrmlog");
    EXPECT_EQ(headerOf(walkLog(plain->PreTriggerFileName()).records.at(0)).serial, -1);
    plain->Close(true);
}

TEST_F(LogWriterTest, DatePrefixGoesInFrontOfTheName)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("dated.log");
    settings.prependDate = true;
    settings.linMode = true;  // an extension given stays
    ASSERT_TRUE(writer->Open(settings));
    const std::string name = fs::path(writer->MainFileName()).filename();
    // "%Y%m%d-%H%M%S-" in front of the configured name.
    ASSERT_EQ(name.size(), 16 + std::string("dated.log").size()) << name;
    // The first 15 characters are digits but for the dash at index 8; the dash at 15 is checked
    // together with the name.
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_TRUE(i == 8 ? name[i] == '-' : std::isdigit(static_cast<unsigned char>(name[i]))) << name;
    EXPECT_EQ(name.substr(15), "-dated.log");
    ASSERT_TRUE(writer->Close(true));
    EXPECT_EQ(headerOf(walkLog(folder_ / name).records.at(0)).fileName, "dated.log");

    auto lin = makeWriter();
    LogWriterSettings linSettings = settingsFor("bus");
    // Without an extension in the name, LIN mode chooses .linlog instead of .qrmlog.
    linSettings.linMode = true;
    ASSERT_TRUE(lin->Open(linSettings));
    EXPECT_EQ(fs::path(lin->MainFileName()).filename(), "bus.linlog");
    lin->Close(true);
}

// Refusal must come before anything is created: the pre-trigger file asked for here must not
// appear, and the three bytes of the old file must stay.
TEST_F(LogWriterTest, ExistingFilesAreNotOverwrittenUnlessAsked)
{
    test::writeFile(folder_ / "keep.qrmlog", {1, 2, 3});
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("keep");
    settings.preTrigger = true;
    std::string message;
    EXPECT_FALSE(writer->Open(settings, &message));
    EXPECT_EQ(message, "File(s) exist already (no overwrite / append)");
    EXPECT_EQ(files(), std::vector<std::string>{"keep.qrmlog"});
    EXPECT_EQ(test::readFile(folder_ / "keep.qrmlog").size(), 3u);

    // The second argument asks for numbered files of a split series. keep.qrmlog has no serial and
    // does not count there, while a numbered pre-trigger file alone does.
    EXPECT_TRUE(LogFileExists((folder_ / "keep").string(), false));
    EXPECT_FALSE(LogFileExists((folder_ / "keep").string(), true));
    test::writeFile(folder_ / "keep-pretrig-00001.qrmlog", {});
    EXPECT_TRUE(LogFileExists((folder_ / "keep").string(), true));
    EXPECT_FALSE(LogFileExists((folder_ / "other").string(), false));

    settings.overwrite = true;
    ASSERT_TRUE(writer->Open(settings, &message));
    ASSERT_TRUE(write(*writer, classicFrames(1)));
    ASSERT_TRUE(writer->Close(false));
    EXPECT_EQ(frameNumbers("keep.qrmlog"), range(1, 1));
}

TEST_F(LogWriterTest, AppendModeAddsARunBehindTheLastOne)
{
    for (int run = 0; run < 2; ++run) {
        auto writer = makeWriter();
        LogWriterSettings settings = settingsFor("more");
        settings.append = true;
        ASSERT_TRUE(writer->Open(settings));
        // The second run continues at 1 + 3 = 4, so the joined file reads 1 to 6.
        ASSERT_TRUE(write(*writer, classicFrames(3, 1 + 3 * run)));
        ASSERT_TRUE(writer->Close(false));
    }
    const Walk walk = walkLog(folder_ / "more.qrmlog");
    ASSERT_EQ(walk.end, LogReadResult::End) << walk.message;
    EXPECT_EQ(walk.count(kLogRecordLongHeader), 2u);
    // A run takes four records, the header and three frames, so the second header is at index 4.
    EXPECT_EQ(headerOf(walk.records[4]).appendMode, 1);
    EXPECT_EQ(frameNumbers("more.qrmlog"), range(1, 6));
}

// Without frames, Close(false) removes both files again and reports them as discarded, while
// Close(true) keeps them.
TEST_F(LogWriterTest, EmptyRunLeavesNoFileUnlessKept)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("empty");
    settings.preTrigger = true;
    settings.convert = true;
    ASSERT_TRUE(writer->Open(settings));
    ASSERT_TRUE(writer->Close(false));
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(std::get<2>(mainQueue_.notices.back()), LogFileState::Discarded);
    EXPECT_EQ(std::get<2>(preQueue_.notices.back()), LogFileState::Discarded);

    ASSERT_TRUE(writer->Open(settings));
    ASSERT_TRUE(writer->Close(true));
    EXPECT_EQ(files(), (std::vector<std::string>{"empty-pretrig.qrmlog", "empty.qrmlog"}));
}

// Removing the files of an empty run must be limited to those the run opened itself; the
// pre-trigger file has the matching name but comes from the earlier writer.
TEST_F(LogWriterTest, EmptyRunKeepsAnEarlierRunsPreTriggerFile)
{
    auto earlier = makeWriter();
    LogWriterSettings earlierSettings = settingsFor("shared");
    earlierSettings.preTrigger = true;
    ASSERT_TRUE(earlier->Open(earlierSettings));
    ASSERT_TRUE(write(*earlier, classicFrames(5), true));
    ASSERT_TRUE(earlier->Close(false));

    auto later = makeWriter();
    LogWriterSettings laterSettings = settingsFor("shared");  // no pre-trigger file of its own
    laterSettings.overwrite = true;
    ASSERT_TRUE(later->Open(laterSettings));
    ASSERT_TRUE(later->Close(false));

    EXPECT_EQ(files(), std::vector<std::string>{"shared-pretrig.qrmlog"});
    EXPECT_EQ(frameNumbers("shared-pretrig.qrmlog"), range(1, 5));
}

// The main log may be overwritten only once the pre-trigger file could be opened. An Open that
// cleared the log first would lose it here, as the comparison with the bytes read before would
// show.
TEST_F(LogWriterTest, FailedPreTriggerFileLeavesTheExistingLogAlone)
{
    auto earlier = makeWriter();
    LogWriterSettings earlierSettings = settingsFor("guarded");
    ASSERT_TRUE(earlier->Open(earlierSettings));
    ASSERT_TRUE(write(*earlier, classicFrames(4)));
    ASSERT_TRUE(earlier->Close(false));
    const std::vector<std::uint8_t> before = test::readFile(folder_ / "guarded.qrmlog");
    fs::create_directory(folder_ / "guarded-pretrig.qrmlog");  // cannot be opened as a file

    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("guarded");
    settings.overwrite = true;
    settings.preTrigger = true;
    std::string message;
    EXPECT_FALSE(writer->Open(settings, &message));
    EXPECT_EQ(message, "Error open file");
    EXPECT_NE(writer->LastError().find("guarded-pretrig.qrmlog"), std::string::npos) << writer->LastError();
    EXPECT_FALSE(writer->IsOpen());
    EXPECT_EQ(test::readFile(folder_ / "guarded.qrmlog"), before);

    auto fresh = makeWriter();
    LogWriterSettings freshSettings = settingsFor("fresh");  // a main file the failed run created goes again
    fs::create_directory(folder_ / "fresh-pretrig.qrmlog");
    freshSettings.preTrigger = true;
    EXPECT_FALSE(fresh->Open(freshSettings, &message));
    EXPECT_FALSE(fs::exists(folder_ / "fresh.qrmlog"));
}

// A short write must come back as false with the file named in the error, and a later record must
// fail as well.
TEST_F(LogWriterTest, WriteErrorsReachTheCaller)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("full");
    ASSERT_TRUE(writer->Open(settings));
    // A file-size limit makes the disk "full" behind the header.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Room for the header and ten frames, so the batch of 100 cannot fit. Past this limit the
    // system sends SIGXFSZ, which would end the process; as it is ignored, the write fails with an
    // error instead. Only the soft limit changes, so it can be raised again.
    limited.rlim_cur = kLogHeaderSize + 10 * kLogFrameRecordSize;
    setrlimit(RLIMIT_FSIZE, &limited);
    // Results are stored and checked after the limit is lifted, since googletest output to a file
    // would fall under it too.
    const bool written = write(*writer, classicFrames(100));
    const bool pauseWritten = writer->WritePauseRecord(true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_FALSE(pauseWritten);
    EXPECT_NE(writer->LastError().find("full.qrmlog"), std::string::npos) << writer->LastError();
    writer->Close(false);
}

// A false result does not mean lost frames here: they are stored in the current file, and the
// failed change is reported and tried again with later writes.
TEST_F(LogWriterTest, FramesStayInTheCurrentFileWhenTheNextCannotBeMade)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("stuck");
    settings.splitFrames = 1000;
    ASSERT_TRUE(writer->Open(settings));
    fs::create_directory(folder_ / "stuck-00001.qrmlog");
    // The 1000th frame fills the file and makes the change due within this call.
    EXPECT_FALSE(write(*writer, classicFrames(1000)));
    EXPECT_NE(writer->LastError().find("stuck-00001.qrmlog"), std::string::npos) << writer->LastError();
    EXPECT_FALSE(write(*writer, classicFrames(10, 1001)));  // still blocked: reported again
    fs::remove(folder_ / "stuck-00001.qrmlog");
    EXPECT_TRUE(write(*writer, classicFrames(10, 1011)));  // the pending change goes through
    ASSERT_TRUE(writer->Close(false));

    // All three batches are in the first file, 1000 + 10 + 10 frames, since the change follows the
    // write.
    EXPECT_EQ(frameNumbers("stuck-00000.qrmlog"), range(1, 1020));
    EXPECT_TRUE(frameNumbers("stuck-00001.qrmlog").empty());
}

}  // namespace
}  // namespace processing
