/*
 * Writes a small log of known frames with the log writer, imports it through a five-row project
 * and compares the curves point by point. The fixture writes and loads the project before each
 * test, so the row numbers in the expectations follow the order of the rows in SetUp. The tests
 * hand the importer the log itself, text converted from it, and cut or altered copies. Expected
 * points come from matching the sample frames with those rows, so a change to either side moves
 * the expectations. Some tests run the Lumora or grafon-engine program and need it to be built.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "config/curve_config.h"
#include "core/frame_records.h"
#include "curves/curve_channel.h"
#include "files/log_import.h"
#include "files/project_file.h"
#include "files/snapshot_file.h"
#include "processing/log_to_text.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"
#include "project_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

namespace {

using processing::CLogFileWriter;

// The writer takes frames and times as two parallel arrays; holding each pair together here keeps
// them in step while a list is built.
struct LogFrame {
    CapturedFrame frame{};
    FrameTimeRecord time{};
};

// Local 23:59:58.500 on 5 March 2024: the log runs past midnight.
std::int32_t startSeconds()
{
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024. With tm_isdst at
    // -1, mktime works out by itself whether summer time applies.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    tm.tm_isdst = -1;
    return std::int32_t(std::mktime(&tm));
}

// Builds one frame `offset` seconds into the run. `len` is the raw length code and `dataLength`
// the byte count put into the time flags; they differ, for instance, for code 9 with 12 bytes. The
// copy has no bound of its own, so `data` must fit the frame's array.
LogFrame frameAt(double offset, std::uint32_t id, std::uint8_t len, std::initializer_list<std::uint8_t> data,
                 std::uint16_t dataLength, bool fd = false)
{
    LogFrame f;
    f.frame.id = id;
    f.frame.len = len;
    std::copy(data.begin(), data.end(), f.frame.data);
    // The run starts half a second into a clock second. Offset 1.25 gives t = 1.75: one whole
    // second and 750000 microseconds, stored as 750 ms and 0 us.
    const double t = 0.5 + offset;
    f.time.seconds = startSeconds() + std::int32_t(t);
    // Rounding matters because a fraction such as 0.6 is not exact in binary, and truncation could
    // lose a microsecond.
    const auto micros = std::int64_t(std::llround((t - std::int32_t(t)) * 1e6));
    f.time.milliseconds = std::uint16_t(micros / 1000);
    f.time.microseconds = std::uint16_t(micros % 1000);
    f.time.flags = std::uint16_t(dataLength | kTimeHardware | (fd ? kTimeFd : 0));
    return f;
}

std::vector<LogFrame> sampleFrames()
{
    // The remote frame at 1.1 s and the one with 0x40000000 at 1.2 s must leave no point in a
    // curve. In the CAN FD frame, length code 9 stands for 12 bytes; its bytes 10 and 11, 0x34 and
    // 0x12, read low byte first as 0x1234.
    std::vector<LogFrame> frames = {
        frameAt(0.0, 0x123, 2, {1, 0}, 2),
        frameAt(0.5, 0x123, 12, {2, 0, 0, 0, 0, 0, 0, 9}, 8),  // a classic DLC above 8 carries 8 bytes
        frameAt(1.0, 0x456 | kIdFlag29Bit, 2, {0, 7}, 2),
        frameAt(1.1, 0x123, kLenRemote | 2, {}, 0),
        frameAt(1.2, 0x40000000, 8, {0, 1, 0, 0}, 8),
        frameAt(1.25, 0x321, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0x34, 0x12, 11}, 12, true),
        frameAt(2.5, 0x123, 2, {5, 0}, 2),
    };
    // A lost count on a frame must not cost the frame itself: value 1 at 0.0 s is still expected.
    frames[0].frame.lost = 3;
    return frames;
}

// An empty list skips WriteFrames and so leaves a log with nothing but its header. A failed ASSERT
// returns from this helper only; the calling test carries on.
void writeLog(const std::filesystem::path& path, const std::vector<LogFrame>& frames)
{
    processing::CTriggerSettings trigger;
    CLogFileWriter writer(nullptr, nullptr, &trigger);
    processing::LogWriterSettings settings;
    settings.path = path.string();
    settings.overwrite = true;
    settings.runInfo.netNumber = 42;
    settings.runInfo.bitrateWord = 2;
    settings.runInfo.programVersion = {8, 73};
    std::string message;
    ASSERT_TRUE(writer.Open(settings, &message)) << message;
    if (!frames.empty()) {
        std::vector<CapturedFrame> captured;
        std::vector<FrameTimeRecord> times;
        for (const LogFrame& f : frames) {
            captured.push_back(f.frame);
            times.push_back(f.time);
        }
        std::vector<std::uint8_t> out(processing::kOutputBytesPerFrame * frames.size());
        ASSERT_TRUE(writer.WriteFrames(captured.data(), processing::FrameRecordMode::OwnTime, sizeof(CapturedFrame),
                                       out.data(), out.size(), 0, times.data(), std::uint32_t(frames.size()), false));
    }
    // The log has to be closed before a test imports, cuts or converts it.
    writer.Close(true);
}

class LogImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = orvek::test::makeScratchFolder("import");
        // Row a keeps the RowSpec defaults: 11-bit 0x123, position 1, a 16-bit type. Positions
        // count from 1, so row b takes the second byte of {0, 7} and gets 7.
        RowSpec a;
        a.name = "a";
        RowSpec b;
        b.name = "b";
        b.id = "0x456";
        b.id29 = true;
        b.pos = 2;
        b.dataType = 1;
        RowSpec fd;
        fd.name = "fd";
        fd.id = "0x321";
        fd.pos = 10;
        RowSpec muxed;
        muxed.name = "muxed";
        muxed.dataType = 1;
        // The marker in the unit ties the row to one multiplexer value. Of the 0x123 frames, just
        // the one at 0.5 s gives this row a point.
        muxed.unit = "x ##M8:2##";
        RowSpec same;  // the 11-bit 0x456 never comes
        same.name = "b11";
        same.id = "0x456";
        const auto project = writeProject(folder_, {a, b, fd, muxed, same});
        QString error;
        ASSERT_TRUE(loadProjectFile(config_, QString::fromStdString(project.string()), CanNetTable{}, &error));
    }

    LogImport import(const std::filesystem::path& path)
    {
        return importLog(config_, QString::fromStdString(path.string()));
    }

    std::filesystem::path folder_;
    CurveConfig config_;
};

// Points of an offline curve, oldest first.
std::vector<std::pair<double, double>> points(const LogImport& result, int row)
{
    std::vector<std::pair<double, double>> p;
    const auto& channel = result.curves.at(std::size_t(row));
    // A row that got no data has a null channel, which counts here as a curve without points.
    if (!channel)
        return p;
    // Index 0 holds the newest point, so the walk starts at the last index.
    for (int i = channel->pointCount() - 1; i >= 0; --i)
        p.emplace_back(channel->times()[i], channel->values()[i]);
    return p;
}

void expectPoints(const LogImport& result, int row, const std::vector<std::pair<double, double>>& expected)
{
    const auto got = points(result, row);
    // Stops before the loop can index past the shorter list.
    ASSERT_EQ(got.size(), expected.size()) << "row " << row;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Times are rebuilt from millisecond and microsecond fields and get a tolerance; the
        // values are small integers and must match exactly.
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-6) << "row " << row << " point " << i;
        EXPECT_EQ(got[i].second, expected[i].second) << "row " << row << " point " << i;
    }
}

TEST_F(LogImportTest, BinaryLogAndItsTextConversionGiveTheSameCurves)
{
    const auto log = folder_ / "run.qrmlog";
    writeLog(log, sampleFrames());
    const auto converted =
        orvek::test::runProgram(orvek::test::binPath("Lumora").string(), {"--convert", log.string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    const auto text = folder_ / "run.txt";
    ASSERT_TRUE(std::filesystem::exists(text));
    // The same conversion with dates in the time column.
    processing::LogToTextOptions withDates;
    withDates.time.showDate = true;
    const auto dated = folder_ / "dated.txt";
    ASSERT_TRUE(processing::ConvertLogToText(log.string(), dated.string(), withDates).converted);
    std::ifstream datedText(dated, std::ios::binary);
    // The last frame comes 2.5 s after 23:59:58.5, which is 00:00:01 on the next day, so the date
    // column has to move on to 6 March.
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(datedText)), {}).find("2024-03-06  00:00:01"),
              std::string::npos);

    for (const auto& path : {log, text, dated}) {
        SCOPED_TRACE(path.string());
        const LogImport result = import(path);
        ASSERT_EQ(result.outcome, LogImport::Outcome::Imported);
        // Three data frames of 0x123, one of the 29-bit 0x456 and one of 0x321 make 5; the remote
        // frame and 0x40000000 are not counted.
        EXPECT_EQ(result.frames, 5);  // the muxed row shares the frames of 0x123
        // Seconds since local midnight: 23 * 3600 + 59 * 60 + 58.5 = 86398.5. The run time goes on
        // counting past midnight instead of wrapping.
        EXPECT_NEAR(result.times.runStart, 86398.5, 1e-6);
        EXPECT_NEAR(result.times.latestRunTime, 2.5, 1e-6);
        expectPoints(result, 0, {{0.0, 1}, {0.5, 2}, {2.5, 5}});
        expectPoints(result, 1, {{1.0, 7}});
        expectPoints(result, 2, {{1.25, 0x1234}});
        expectPoints(result, 3, {{0.5, 2}});
        // The log does hold 0x456, but as a 29-bit identifier, so the identifier's width is part
        // of the match.
        EXPECT_EQ(result.curves[4], nullptr);
        EXPECT_EQ(result.missing, QStringList{QStringLiteral("b11")});
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].title, QStringLiteral("Data missing"));
        EXPECT_EQ(result.messages[0].text,
                  QStringLiteral("The import contains no data for the following curves:\n\n\tb11"));
    }
}

TEST_F(LogImportTest, EngineWritesTheImportAsASnapshot)
{
    const auto log = folder_ / "run.qrmlog";
    writeLog(log, sampleFrames());
    const std::string engine = orvek::test::binPath("grafon-engine").string();
    const auto project = folder_ / "curves.gfnprj";
    const auto done =
        orvek::test::runProgram(engine, {"import", project.string(), log.string(), (folder_ / "run.gfndat").string()});
    // A curve without data does not fail the command: the exit code stays 0 and the message goes
    // to the error stream.
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.err, "The import contains no data for the following curves:\n\n\tb11\n");
    CurveConfig back;
    const SnapshotLoad snapshot = loadSnapshotFile(back, QString::fromStdString((folder_ / "run.gfndat").string()));
    ASSERT_TRUE(snapshot.complete);
    EXPECT_NEAR(snapshot.times.latestRunTime, 2.5, 1e-6);
    ASSERT_EQ(snapshot.curves.size(), 5u);
    ASSERT_EQ(snapshot.curves[0]->pointCount(), 3);
    EXPECT_EQ(snapshot.curves[0]->values()[0], 5);  // newest first
    // The snapshot gives the row without data a channel with no points, whereas the import result
    // has a null pointer there.
    EXPECT_EQ(snapshot.curves[4]->pointCount(), 0);

    // x.csv does not exist, yet the complaint is about its type, so the type is judged before the
    // file is read.
    const auto unknown = orvek::test::runProgram(
        engine, {"import", project.string(), (folder_ / "x.csv").string(), (folder_ / "x.gfndat").string()});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_EQ(unknown.err, "Unknown file type " + (folder_ / "x.csv").string() + "\n");
}

TEST_F(LogImportTest, HeaderOnlyCutAndHostileLogs)
{
    const auto empty = folder_ / "empty.qrmlog";
    writeLog(empty, {});
    const LogImport none = import(empty);
    EXPECT_EQ(none.outcome, LogImport::Outcome::NoData);
    ASSERT_EQ(none.messages.size(), 1u);
    EXPECT_EQ(none.messages[0].text, QStringLiteral("Cannot find CAN-data that fits any curve"));

    const auto log = folder_ / "cut.qrmlog";
    writeLog(log, sampleFrames());
    // Losing five bytes breaks the last record, the frame at 2.5 s. The frames before it still
    // count and the outcome stays Imported, with a message added.
    std::filesystem::resize_file(log, std::filesystem::file_size(log) - 5);
    const LogImport cut = import(log);
    ASSERT_EQ(cut.outcome, LogImport::Outcome::Imported);
    EXPECT_EQ(cut.messages.at(0).text, QStringLiteral("File is corrupted"));
    expectPoints(cut, 0, {{0.0, 1}, {0.5, 2}});

    // A record whose size field is below a frame record's ends the walk.
    std::filesystem::copy_file(empty, folder_ / "short.qrmlog");
    // The 10 at byte 2 is the size field. More bytes than that follow, so the refusal cannot come
    // from reaching the end of the file.
    const std::uint8_t shortRecord[38] = {5, 0, 10, 0, 0, 0};
    std::ofstream(folder_ / "short.qrmlog", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(shortRecord), sizeof shortRecord);
    const LogImport bad = import(folder_ / "short.qrmlog");
    EXPECT_EQ(bad.messages.at(0).text, QStringLiteral("File is corrupted"));

    // A CAN FD record whose length claims more bytes than it holds is no frame.
    std::filesystem::copy_file(empty, folder_ / "fd.qrmlog");
    // Here the size field, 40, agrees with the bytes written, which leaves the data length as the
    // thing that does not fit.
    std::uint8_t fdRecord[40] = {16, 0, 40, 0, 0, 0};
    fdRecord[14] = 64;  // time flags: 64 data bytes
    fdRecord[15] = 0x01;
    // Low byte first this is 0x0321, the identifier of the fd row, so a mismatch of identifiers
    // cannot be what keeps the frame out.
    fdRecord[26] = 0x21;
    fdRecord[27] = 0x03;
    std::ofstream(folder_ / "fd.qrmlog", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(fdRecord), sizeof fdRecord);
    EXPECT_EQ(import(folder_ / "fd.qrmlog").outcome, LogImport::Outcome::NoData);

    EXPECT_EQ(import(folder_ / "x.csv").outcome, LogImport::Outcome::UnknownType);
    // The .txt type is known, so this import gets as far as opening the file.
    const LogImport missing = import(folder_ / "missing.txt");
    EXPECT_EQ(missing.outcome, LogImport::Outcome::CannotRead);
    EXPECT_EQ(missing.messages.at(0).text,
              QStringLiteral("Cannot read file %1").arg(QString::fromStdString((folder_ / "missing.txt").string())));
}

TEST_F(LogImportTest, TextLogEndsAtAnEmptyLine)
{
    const auto log = folder_ / "gap.qrmlog";
    writeLog(log, sampleFrames());
    ASSERT_EQ(orvek::test::runProgram(orvek::test::binPath("Lumora").string(), {"--convert", log.string()}).exitCode,
              0);
    std::ifstream in(folder_ / "gap.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // An empty line after the second frame line.
    const std::size_t second = text.find("23:59:59\t000.000");
    ASSERT_NE(second, std::string::npos);
    // Adding 2 steps over the line's own line break, so the inserted one forms a line of its own.
    text.insert(text.find("\r\n", second) + 2, "\r\n");
    std::ofstream(folder_ / "gap.txt", std::ios::binary | std::ios::trunc) << text;
    const LogImport result = import(folder_ / "gap.txt");
    ASSERT_EQ(result.outcome, LogImport::Outcome::Imported);
    // The point at 2.5 s lies behind the gap and is gone.
    expectPoints(result, 0, {{0.0, 1}, {0.5, 2}});
}

}  // namespace

namespace {

// Damaged copies of a monitor log (seeded): the import reads what it can and
// never reads beyond a record.
TEST_F(LogImportTest, DamagedLogsAreReadAsFarAsTheyGo)
{
    const auto log = folder_ / "good.qrmlog";
    writeLog(log, sampleFrames());
    ASSERT_EQ(orvek::test::runProgram(orvek::test::binPath("Lumora").string(), {"--convert", log.string()}).exitCode,
              0);
    const auto readAll = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string binary = readAll(log);
    const std::string text = readAll(folder_ / "good.txt");
    const unsigned seed = 1700000000;
    // One random sequence feeds all cases, so repeating a failing case means running the ones
    // before it as well.
    std::srand(seed);
    for (int i = 0; i < 300; ++i) {
        const bool isText = i % 2 == 1;
        std::string bytes = isText ? text : binary;
        for (int flips = 1 + std::rand() % 6; flips > 0; --flips)
            bytes[std::size_t(std::rand()) % bytes.size()] = char(std::rand());
        if (std::rand() % 3 == 0)
            bytes.resize(std::size_t(std::rand()) % bytes.size());
        const auto path = folder_ / (isText ? "damaged.txt" : "damaged.qrmlog");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const LogImport result = import(path);
        for (const auto& curve : result.curves) {
            if (curve) {
                // The undamaged log has 7 frames, and damage must not make a curve longer than
                // that.
                EXPECT_LE(curve->pointCount(), 7) << "seed " << seed << " case " << i;
            }
        }
    }
}

}  // namespace
