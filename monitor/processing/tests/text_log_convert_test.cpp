// Binary logs written with the real log-file writer, converted to text and
// read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "known_log.h"
#include "log_test_files.h"
#include "processing/id_description_map.h"
#include "processing/little_endian.h"
#include "processing/log_to_text.h"
#include "processing/saved_frame_line.h"
#include "testsupport/test_folders.h"

namespace processing {
namespace {

namespace fs = std::filesystem;

// Every test starts from a known binary log and id description file written into a scratch folder,
// runs the log-to-text converter on that log or a damaged copy, and judges the result. One test
// compares the whole text with a stored fixture, another parses its lines back into frames, and
// others break, kill or misname the source. They share options_, which convert() hands to the
// converter, so a test that changes it changes each later conversion in that test. Each test gets
// its own fixture object, so nothing carries over to the next.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only text closed by CR LF counts as a line: "a\r\nb" gives just "a". A lone LF stays inside its
// line, so a converter writing plain LF would yield far fewer lines here.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again and the loop ends. The searched text must not be empty, since an
// empty one matches at every position.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

class TextLogConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::useUtc();
        folder_ = orvek::test::makeScratchFolder();
        log_ = folder_ / "known.qrmlog";
        ids_ = folder_ / "ids.txt";
        test::writeKnownLog(log_);
        test::writeKnownIdDescriptions(ids_);
        // A fatal failure in SetUp makes gtest skip the test body, so no conversion runs with a
        // half-loaded id map.
        ASSERT_TRUE(map_.Load(ids_.string()));
        // options_ only points to map_, which has to stay alive and in place as long as
        // conversions run. Whoever resets options_ must set this pointer again.
        options_.idMap = &map_;
        options_.time = {};
    }

    // The fixture with the values that differ from run to run filled in.
    std::string expectedText() const
    {
        std::string text = readText(fs::path(TEST_FIXTURES) / "known_log.txt");
        const test::Walk walk = test::walkLog(log_);
        // The header is taken as the first record of the log, so the walk must have found at least
        // one record.
        const LogFileHeader header = test::headerOf(walk.records.front());
        const auto& t = header.localTime;
        char date[40];
        char time[40];
        // The fields count as in struct tm, with months from 0 and years from 1900: day 14, month
        // 10 and year 123 give 14.11.2023.
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", t[3], t[4] + 1, t[5] + 1900);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", t[2], t[1], t[0]);
        replaceAll(text, "@SOURCE@", log_.string());
        replaceAll(text, "@IDMAP@", ids_.string());
        replaceAll(text, "@DATE@", date);
        replaceAll(text, "@TIME@", time);
        // The system text comes from the same formatter family the converter offers, so this
        // comparison does not pin down its wording.
        replaceAll(text, "@OS@", FormatOsVersion(header.osVersion));
        return text;
    }

    // The wished text path is derived from the source path, but the converter may pick another
    // name when that one is taken. Tests therefore read result.destination instead of building the
    // path again.
    LogToTextResult convert(const fs::path& source) const
    {
        return ConvertLogToText(source.string(), TextPathOfLog(source.string()), options_);
    }

    fs::path folder_;
    fs::path log_;
    fs::path ids_;
    CIdDescriptionMap map_;
    LogToTextOptions options_;
};

TEST_F(TextLogConvertTest, KnownLogConvertsToTheExpectedText)
{
    const LogToTextResult result = convert(log_);
    ASSERT_TRUE(result.converted) << result.message;
    EXPECT_EQ(result.destination, (folder_ / "known.txt").string());
    EXPECT_EQ(readText(result.destination), expectedText());
}

TEST_F(TextLogConvertTest, TextReadsBackToTheSameFrames)
{
    const LogToTextResult result = convert(log_);
    ASSERT_TRUE(result.converted) << result.message;

    // Both start at values the final checks reject, so those checks prove that the parser set them
    // while going through the lines.
    bool isLog = false;
    int state = 0;
    // The clock column of a frame line has no date in it, so the day is handed to the parser to
    // let the seconds be compared with the written ones.
    const BaseDate day{2023, 11, 14};
    std::vector<test::KnownFrame> parsed;
    for (const std::string& line : linesOf(readText(result.destination))) {
        // A fresh frame for each line keeps values of an earlier line from leaking in. Lines the
        // parser does not accept as frames, such as header lines, are simply passed over.
        test::KnownFrame k{};
        if (ParseSavedFrameLine(line, &isLog, &state, &k.frame, &k.time, nullptr, nullptr, &day, 0))
            parsed.push_back(k);
    }
    EXPECT_TRUE(isLog);
    EXPECT_EQ(state, 1);

    const std::vector<test::KnownFrame> written = test::knownFrames();
    // This must stop the test on a mismatch, because the loop below indexes parsed with positions
    // of written.
    ASSERT_EQ(parsed.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(written[i].time.frameNumber));
        const CapturedFrame& want = written[i].frame;
        const CapturedFrame& got = parsed[i].frame;
        FrameTimeRecord wantTime = written[i].time;
        // The old length bits are cleared before the new ones go in, as an old 8 and a new 2 would
        // otherwise combine to 10. The other flag bits stay.
        if (!(wantTime.flags & kTimeFd))  // classic records carry the length their length byte gives
            wantTime.flags =
                static_cast<std::uint16_t>((wantTime.flags & ~kTimeLengthMask) | logFrameDataLength(want.len));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.len, want.len);
        // Data is compared only up to the length in the flags, so bytes behind it in the frame
        // buffer do not matter.
        const std::size_t length = wantTime.flags & kTimeLengthMask;
        EXPECT_TRUE(std::equal(want.data, want.data + length, got.data));
        EXPECT_TRUE(sameTimeRecord(parsed[i].time, wantTime))
            << parsed[i].time.seconds << " " << parsed[i].time.milliseconds << " " << parsed[i].time.microseconds << " "
            << std::hex << parsed[i].time.flags << " " << std::dec << parsed[i].time.delta;
    }
}

// A frame whose time is unknown once lost the milliseconds column, so every
// later column of its line was read one place off.
TEST_F(TextLogConvertTest, UnknownTimeKeepsTheColumnsInPlace)
{
    const LogToTextResult result = convert(log_);
    ASSERT_TRUE(result.converted) << result.message;
    std::string known;
    std::string unknown;
    for (const std::string& line : linesOf(readText(result.destination))) {
        // With start position 0, rfind can match only at the beginning of the line. The frame
        // number is right-aligned, so 10 has one leading space less than 1.
        if (line.rfind("           1\t", 0) == 0)
            known = line;
        if (line.rfind("          10\t", 0) == 0)
            unknown = line;
    }
    ASSERT_FALSE(unknown.empty());
    // The same number of tabs means the same number of columns, whether the time is known or not.
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), '\t'), std::count(known.begin(), known.end(), '\t'));
    // Clock and milliseconds each keep a column of question marks, while the delta is still
    // printed: 5 is written as 0.005 and read back as 5 below.
    EXPECT_NE(unknown.find("\t??:??:??\t???.???\t          0.005\t"), std::string::npos) << unknown;

    // No header lines are parsed ahead of this single line, so the parser is told from the start
    // that it reads a log.
    bool isLog = true;
    CapturedFrame frame{};
    FrameTimeRecord time{};
    ASSERT_TRUE(ParseSavedFrameLine(unknown, &isLog, nullptr, &frame, &time, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(frame.id, 0x7FFu);
    EXPECT_EQ(frame.len, 2);
    EXPECT_EQ(time.seconds, 0);
    EXPECT_EQ(time.delta, 5);
    EXPECT_EQ(time.flags, kTimeHardware | 2);
}

// One way to break the log. The name also becomes a file name, so it must be unique and valid as
// one. The message must match exactly, and apply changes a copy of the bytes using the walk of the
// undamaged log.
struct Damage {
    const char* name;
    std::string message;
    std::function<void(std::vector<std::uint8_t>&, const test::Walk&)> apply;
};

// Adds up the sizes of the records in front of the first one of this type. Without a match the
// result is the size of all records, one past the last byte, so callers must ask for a type the
// log contains.
std::size_t offsetOfType(const test::Walk& walk, std::uint16_t type)
{
    std::size_t offset = 0;
    for (const test::WalkedRecord& r : walk.records) {
        if (r.type == type)
            return offset;
        offset += r.bytes.size();
    }
    return offset;
}

TEST_F(TextLogConvertTest, DamagedLogWritesItsFaultIntoTheTextAndStops)
{
    // In the first case the last read wants 38 bytes and the cut takes 10 of them, which gives the
    // 28/38 in the message.
    const std::vector<Damage> damages = {
        {"cut inside the last frame", "Unexpected end of file / file truncated [1] (read size: 28/38)",
         [](std::vector<std::uint8_t>& bytes, const test::Walk&) { bytes.resize(bytes.size() - 10); }},
        {"cut inside a CAN FD record", "Unexpected end of file / file truncated [2] (read size: 12/60)",
         [](std::vector<std::uint8_t>& bytes, const test::Walk& walk) {
             std::size_t offset = 0;
             for (const test::WalkedRecord& r : walk.records) {
                 if (r.type == kLogRecordFdFrame && r.bytes.size() == 98)
                     break;
                 offset += r.bytes.size();
             }
             // The 98-byte record is read in two steps of 38 and 60 bytes. Keeping 50 leaves the
             // first step whole and 12 bytes for the second, hence 12/60.
             bytes.resize(offset + 50);
         }},
        {"unknown record type", "Unknown header/packet type: 99",
         [](std::vector<std::uint8_t>& bytes, const test::Walk& walk) {
             // A record begins with its 16-bit type, so writing at the record's offset changes the
             // type and leaves its length and content alone.
             le::putU16(bytes.data() + offsetOfType(walk, kLogRecordStatistics), 99);
         }},
        {"frame before the header", "File does not start with a log file header (type=0).",
         [](std::vector<std::uint8_t>& bytes, const test::Walk& walk) {
             const std::size_t frame = offsetOfType(walk, kLogRecordFrame);
             bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frame));
         }},
        {"wrong magic", "Wrong magic in header.",
         [](std::vector<std::uint8_t>& bytes, const test::Walk&) { bytes[log_header::kMagic] ^= 0xFF; }},
    };
    const std::vector<std::uint8_t> original = test::readFile(log_);
    const test::Walk walk = test::walkLog(log_);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each case damages its own copy, so faults do not add up and the offsets from the walk
        // stay right.
        std::vector<std::uint8_t> bytes = original;
        damage.apply(bytes, walk);
        const fs::path source = folder_ / (std::string(damage.name) + ".qrmlog");
        test::writeFile(source, bytes);

        // Silent, without an answer: nothing of the failed conversion stays.
        LogToTextResult result = convert(source);
        EXPECT_FALSE(result.converted);
        EXPECT_EQ(result.message, damage.message);
        EXPECT_FALSE(fs::exists(result.destination));

        // Asked and kept: the text up to the fault, then the fault.
        std::string question;
        int answer = 0;
        options_.silent = false;
        options_.answer = &answer;
        options_.prompt = [&question](const std::string& caption, const std::string& text, bool withAnswer) {
            question = caption + "|" + text + "|" + (withAnswer ? "yes/no/cancel" : "ok");
            return kKeepAnswerYes;
        };
        result = convert(source);
        // The answer pointer and the prompt refer to locals of this pass, so they must be gone
        // before the next one. The defaults also make the next first conversion silent again.
        options_ = LogToTextOptions{};
        options_.idMap = &map_;
        options_.time = {};
        EXPECT_FALSE(result.converted);
        EXPECT_EQ(answer, kKeepAnswerYes);
        EXPECT_EQ(question, "ASCII convert logfile|Invalid source file:\n" + source.string() + "\n\n" + damage.message +
                                "\n\nKeep output file (.txt)?|yes/no/cancel");
        const std::string text = readText(result.destination);
        // Guards the subtraction below, which is unsigned and would wrap around for a text shorter
        // than the message and its CR LF.
        ASSERT_GE(text.size(), damage.message.size() + 2);
        EXPECT_EQ(text.substr(text.size() - damage.message.size() - 2), damage.message + "\r\n");
    }
}

// Numbering of taken names begins with 2, so with the plain name and (2) in use the text goes to
// (3).
TEST_F(TextLogConvertTest, ExistingTextFilesAreKeptAndTheNextFreeNameIsUsed)
{
    test::writeFile(folder_ / "known.txt", {'a'});
    test::writeFile(folder_ / "known (2).txt", {'b'});
    const LogToTextResult result = convert(log_);
    ASSERT_TRUE(result.converted) << result.message;
    EXPECT_EQ(result.destination, (folder_ / "known (3).txt").string());
    EXPECT_EQ(readText(folder_ / "known.txt"), "a");
    EXPECT_EQ(readText(folder_ / "known (2).txt"), "b");
}

// A conversion killed half-way, here while it waits for more of a log that
// is still being written: nothing under the text's name.
TEST_F(TextLogConvertTest, KilledConversionLeavesNoCutOffText)
{
    // Looks for any non-empty file whose name begins with the text's name, so a working file with
    // a longer name counts as well.
    const auto textStarted = [this] {
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("known.txt", 0) == 0 && entry.file_size() > 0)
                return true;
        }
        return false;
    };
    // The child works on its own copy of the fixture, so the options it changes do not reach the
    // parent.
    const pid_t converter = fork();
    ASSERT_GE(converter, 0);
    if (converter == 0) {
        // The flag stays false, so the following conversion keeps waiting for more records and is
        // still running when the kill arrives.
        const std::atomic<bool> neverFinished{false};
        options_.follow = true;
        options_.currentFinished = &neverFinished;
        options_.followPause = std::chrono::milliseconds(20);
        convert(log_);
        // Leaves at once, so the child does not return into gtest and run the remaining tests a
        // second time.
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!textStarted() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Noted before the kill but asserted only after waitpid, so that a failure leaves neither a
    // running child nor a zombie.
    const bool started = textStarted();
    kill(converter, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(converter, &status, 0), converter);
    ASSERT_TRUE(started) << "the conversion wrote nothing";
    EXPECT_FALSE(fs::exists(folder_ / "known.txt"));
}

TEST_F(TextLogConvertTest, ReplayToolsHeaderText)
{
    const test::Walk walk = test::walkLog(log_);
    std::vector<std::uint8_t> header = walk.records.front().bytes;
    const std::string text = FormatReplayHeaderText(header.data(), header.size(), "known.qrmlog");
    EXPECT_EQ(text.rfind("[--] ----------------------------------------------\n"
                         "[--] Lumora Logfile Header (Rewynd) (created)\n",
                         0),
              0u);
    EXPECT_NE(text.find("\n[F1] Source:                  \tknown.qrmlog\n"), std::string::npos);
    EXPECT_NE(text.find("\n[C1] Net number:              \t42\n"), std::string::npos);
    EXPECT_NE(text.find("\n[SE] Application:             \tLumora\n"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // The 32-bit record length follows the 16-bit type, at offset 2. Setting it to the short
    // header size makes the formatter accept the header and add the [S9] line.
    le::putU32(header.data() + 2, kLogShortHeaderSize);
    EXPECT_NE(FormatReplayHeaderText(header.data(), header.size(), "x").find("\n[S9] Lumora:"), std::string::npos);
    EXPECT_EQ(FormatReplayHeaderText(header.data(), 1000, "x"), "unsupported header length");
    le::putU16(header.data(), 5);
    EXPECT_EQ(FormatReplayHeaderText(header.data(), header.size(), "x"), "unsupported header type");
}

TEST_F(TextLogConvertTest, MissingSourceIsReported)
{
    const LogToTextResult result = convert(folder_ / "absent.qrmlog");
    EXPECT_FALSE(result.converted);
    EXPECT_EQ(result.message, "Error open binary source file");
    EXPECT_FALSE(fs::exists(folder_ / "absent.txt"));
}

}  // namespace
}  // namespace processing
