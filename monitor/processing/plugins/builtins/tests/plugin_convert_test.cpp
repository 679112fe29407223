// Lumora --convert with a plug-in: the built-in DBC and CANopen plug-in from a
// profile or --plugin, a library plug-in of LumoraPlugins that returns
// nonsense, and plug-in names that are paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "processing/log_writer.h"
#include "processing/trigger_settings.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

namespace {

namespace fs = std::filesystem;
using orvek::test::binPath;

// Shared by the frames and the log's start time, so that frames of one log differ in time only by
// their milliseconds.
constexpr std::int32_t kSecond = 1700000000;

// Keeps a frame beside its time record until writeLog splits them into the two parallel arrays
// that the writer takes.
struct Frame {
    CapturedFrame frame;
    FrameTimeRecord time;
};

// The len byte carries flags above its low four bits: 0x10 marks a remote frame, whose time record
// gets length 0 whatever the low bits say. Otherwise the length is capped at 8, so 0x20 | 2 gives
// 2. Data must fit the frame's data array, as the copy does not check it.
Frame frame(std::uint32_t id, std::uint8_t len, std::vector<std::uint8_t> data)
{
    static std::uint32_t number = 0;
    Frame f{};
    f.frame.id = id;
    f.frame.len = len;
    std::copy(data.begin(), data.end(), f.frame.data);
    ++number;
    const bool remote = len & 0x10;
    f.time = {kSecond, std::uint16_t(number),
              0,       std::uint16_t(kTimeHardware | (remote ? 0 : std::min<std::uint8_t>(len & 0x0F, 8))),
              0,       100,
              number};
    return f;
}

// The SDO frames depend on their order: a segment carries no object index, so its meaning comes
// from the initiate response before it. That response announces 0x0B = 11 bytes, of which the
// single segment brings 7. Adding or moving a frame also changes the numbers and times in the log,
// and so the text compared with canopen.txt.
std::vector<Frame> canopenFrames()
{
    return {
        frame(0x000, 2, {0x01, 0x05}),  // NMT start node 5
        frame(0x080, 0, {}),  // SYNC
        frame(0x085, 8, {0x10, 0x81, 0x11, 1, 2, 3, 4, 5}),  // EMCY
        frame(0x100, 6, {0x10, 0x27, 0, 0, 0x01, 0}),  // TIME
        frame(0x185, 4, {1, 2, 3, 4}),  // TX-PDO1
        frame(0x181, 0x10, {}),  // remote request of a TX-PDO
        frame(0x605, 8, {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0}),  // SDO upload request
        frame(0x585, 8, {0x43, 0x18, 0x10, 0x01, 0x78, 0x56, 0x34, 0x12}),  // expedited response
        frame(0x585, 8, {0x41, 0x08, 0x10, 0x00, 0x0B, 0, 0, 0}),  // segmented: initiate
        frame(0x605, 8, {0x60, 0, 0, 0, 0, 0, 0, 0}),  // segment request
        frame(0x585, 8, {0x00, 'L', 'u', 'm', 'o', 'r', 'a', ' '}),  // segment
        frame(0x585, 8, {0x80, 0x00, 0x20, 0x02, 0x00, 0x00, 0x02, 0x06}),  // abort
        frame(0x705, 1, {0x85}),  // heartbeat
        frame(0x705, 0x10 | 1, {}),  // node guarding
        frame(0x7E5, 8, {0x04, 0x01, 0, 0, 0, 0, 0, 0}),  // LSS
        frame(0x20000185, 2, {1, 2}),  // 29-bit: not CANopen
        frame(0x000, 0x20 | 2, {0x02, 0x00}),  // NMT stop all, with a trigger mark
    };
}

// Each identifier is paired with a case of vehicle.dbc. Read low byte first, E8 03 is 1000 and 10
// 27 is 10000, while 9C FF is -100 as a signed 16-bit number; 12 34 read high byte first is 4660.
std::vector<Frame> dbcFrames()
{
    return {
        frame(0x100, 8, {0xE8, 0x03, 60, 0x01, 0x12, 0x34, 10, 0}),  // Intel, Motorola, scaling, value text
        frame(0x100, 1, {0xE8}),  // too short
        frame(0x200, 8, {1, 0x10, 0x27, 0, 0, 0, 0, 0}),  // multiplexed, page 1
        frame(0x200, 8, {2, 0x9C, 0xFF, 0, 0, 0, 0, 0}),  // multiplexed, page 2
        frame(0x20000000 | 0x18FEF1FE, 8, {1, 2, 3, 4, 5, 6, 7, 8}),  // longer than 8 bytes in the file
        frame(0x300, 2, {1, 0}),  // value text
        frame(0x301, 2, {1, 0}),  // not in the file
        frame(0x300, 0x10 | 2, {}),  // remote
    };
}

// Throws when the log cannot be opened or written, which GoogleTest reports as a failure of the
// running test, so no conversion starts from a broken log.
void writeLog(const fs::path& path, const std::vector<Frame>& all)
{
    processing::CTriggerSettings trigger;
    processing::CLogFileWriter writer(nullptr, nullptr, &trigger);
    processing::LogWriterSettings settings;
    settings.path = path.string();
    settings.overwrite = true;
    settings.runInfo.bitrateWord = 2;
    settings.runInfo.bitrateText = "500.0";
    settings.runInfo.netNumber = 42;
    settings.runInfo.programVersion = {8, 23};
    settings.timestampToAbsTime = [](std::uint64_t) { return processing::LogTimeStamp{kSecond, 0, 0, kTimeHardware}; };
    std::string message;
    if (!writer.Open(settings, &message))
        throw std::runtime_error(message);
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    for (const Frame& f : all) {
        frames.push_back(f.frame);
        times.push_back(f.time);
        // frame() counts on through the whole test program, so the copies are numbered again by
        // their place in this log. The first gets number 1 and 1 ms, and the expected texts hold
        // whichever tests ran before.
        times.back().frameNumber = static_cast<std::uint32_t>(times.size());
        times.back().milliseconds = static_cast<std::uint16_t>(times.size());
    }
    std::vector<std::uint8_t> out(processing::kOutputBytesPerFrame * all.size());
    if (!writer.WriteFrames(frames.data(), processing::FrameRecordMode::OwnTime, sizeof(CapturedFrame), out.data(),
                            out.size(), 0, times.data(), static_cast<std::uint32_t>(all.size()), false))
        throw std::runtime_error(writer.LastError());
    writer.Close(true);
}

// Binary mode keeps the \r\n line ends that headerLine searches for. A file that does not exist
// gives an empty string, not an error.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text from the column titles on (the header names files and times).
std::string framePart(const std::string& text)
{
    // Without the titles the whole text comes back behind a message, so a failed comparison shows
    // what the program wrote instead.
    const auto at = text.find("[--] Frame_Number");
    return at == std::string::npos ? std::string("no frames in:\n") + text : text.substr(at);
}

// Returns the line from the tag up to its \r\n, or to the end of the text if none follows. An
// empty result means the tag is absent, which the test of refused names relies on.
std::string headerLine(const std::string& text, const std::string& tag)
{
    const auto at = text.find(tag);
    return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at) - at);
}

// Gives each test a scratch folder with a profile, a log and the converted text. A test writes the
// profile first, then calls convert(), and only then reads converted().
class PluginConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed zone keeps local times independent of the machine's setting; tzset makes this
        // process take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        folder_ = orvek::test::makeScratchFolder();
    }

    // The temporary stream is closed at the end of the statement, so the profile is complete on
    // disk before convert() starts the program. A second call replaces the earlier profile.
    void writeProfile(const std::string& text) { std::ofstream(folder_ / "profile.qrmini", std::ios::binary) << text; }

    orvek::test::RunResult convert(const std::vector<Frame>& frames, std::vector<std::string> options = {})
    {
        writeLog(folder_ / "frames.qrmlog", frames);
        // Without this, a run that writes nothing would leave the previous run's text to be read
        // as its own; several tests convert twice in one folder.
        fs::remove(folder_ / "frames.txt");
        // The profile comes first, the options of the test next, and --convert with its log last.
        std::vector<std::string> args{(folder_ / "profile.qrmini").string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("--convert");
        args.push_back((folder_ / "frames.qrmlog").string());
        return orvek::test::runProgram(binPath("Lumora").string(), args);
    }

    std::string converted() { return readFile(folder_ / "frames.txt"); }

    fs::path folder_;
};

TEST_F(PluginConvertTest, CanopenFramesWithThePluginOfTheProfile)
{
    writeProfile("[Hexmir Profile]\r\nPlugin=internal_class:CDbcPlugin\r\n"
                 "[Lumora::Orvek::CLS_CDBCPlugin]\r\nCANopen=1\r\n");
    const auto result = convert(canopenFrames());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string text = converted();
    EXPECT_EQ(headerLine(text, "[F9] plugin:"),
              "[F9] plugin:                  \tDBC+CANopen; Version: 01.04; publisher: Orvek; "
              "library: internal_class:CDbcPlugin");
    EXPECT_EQ(framePart(text), readFile(fs::path(PLUGIN_FIXTURES) / "canopen.txt"));
}

TEST_F(PluginConvertTest, DbcSignalsWithThePluginOption)
{
    // The profile only configures the plug-in and has no Plugin entry, so the choice has to come
    // from the --plugin option.
    writeProfile("[Lumora::Orvek::CLS_CDBCPlugin]\r\nDBC=1\r\nSettings=" PLUGIN_FIXTURES "/vehicle.dbc\r\n");
    const auto result = convert(dbcFrames(), {"--plugin", "internal_class:CDbcPlugin"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(framePart(converted()), readFile(fs::path(PLUGIN_FIXTURES) / "dbc.txt"));
}

// The profile's ID description file is loaded by its whole path, however
// deep its folder; a path longer than any file's is refused with a warning.
TEST_F(PluginConvertTest, IdDescriptionsComeFromTheWholePathOfTheProfile)
{
    // Each pass adds 20 characters, a separator and a 19-character name, until the path has at
    // least 300. Many levels are needed because common file systems limit a single name to 255
    // bytes.
    fs::path deep = folder_;
    while (deep.string().size() < 300)
        deep /= "descriptions-folder";
    fs::create_directories(deep);
    std::ofstream(deep / "ids.txt", std::ios::binary) << "ID descriptions\r\n0x185\t0\t0\tDrive status\r\n";
    writeProfile("[settings]\r\nid2description=" + (deep / "ids.txt").string() + "\r\n");
    const auto result = convert(canopenFrames());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(framePart(converted()).find("Drive status"), std::string::npos) << converted();

    // PATH_MAX on Linux is 4096 with the terminating null, so 4096 characters are one too many.
    // The conversion must still succeed, only without the descriptions.
    writeProfile("[settings]\r\nid2description=" + std::string(4096, 'x') + "\r\n");
    const auto refused = convert(canopenFrames());
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_NE(refused.err.find("The path of the ID description file in the profile is too long"), std::string::npos)
        << refused.err;
    EXPECT_EQ(framePart(converted()).find("Drive status"), std::string::npos);
}

// Converts the same frames without and with the library and compares the two texts line by line,
// so no stored expected text is needed.
TEST_F(PluginConvertTest, NonsenseOfALibraryPluginLeavesTheStandardColumns)
{
    writeProfile("");
    const auto plain = convert(canopenFrames());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string withoutPlugin = framePart(converted());

    const auto result = convert(canopenFrames(), {"--plugin", "tp_nonsense.so"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string text = converted();
    ASSERT_NE(headerLine(text, "[F9] plugin:").find("Test; Version: 1.0"), std::string::npos) << result.err;
    // Every frame line starts as it does without the plug-in: number, trigger,
    // times, description, identifier, attributes, length and data.
    std::istringstream plainLines(withoutPlugin);
    std::istringstream pluginLines(framePart(text));
    std::string expected;
    std::string line;
    // Drops the column title line of both texts; the plug-in may add titles of its own.
    std::getline(plainLines, expected);
    std::getline(pluginLines, line);
    int frames = 0;
    // Stops at the shorter text. Lines missing from the plug-in's output therefore show up only in
    // the frame count after the loop.
    while (std::getline(plainLines, expected) && std::getline(pluginLines, line)) {
        if (expected.rfind("[--]", 0) == 0 || expected.find('\t') == std::string::npos)
            continue;
        // Up to the data columns: 5 + description + 3 + length + 8 data bytes.
        std::size_t end = 0;
        // 5 + 1 + 3 + 1 + 8 makes 18 columns, so end stops at the tab that closes the last data
        // byte. Whatever the plug-in appends after it is not compared.
        for (int tab = 0; tab < 18 && end != std::string::npos; ++tab)
            end = expected.find('\t', end + 1);
        ASSERT_NE(end, std::string::npos) << expected;
        // The position just after the fifth tab. The 18 tabs found above guarantee these five, so
        // find cannot fail here.
        const std::size_t descriptionStart = [&] {
            std::size_t at = 0;
            for (int tab = 0; tab < 5; ++tab)
                at = expected.find('\t', at) + 1;
            return at;
        }();
        EXPECT_EQ(line.substr(0, descriptionStart), expected.substr(0, descriptionStart));
        // Leaves out 41 characters from the start of the description, then compares the rest up to
        // the end of the data bytes.
        EXPECT_EQ(line.substr(descriptionStart + 41, end - descriptionStart - 41),
                  expected.substr(descriptionStart + 41, end - descriptionStart - 41));
        ++frames;
    }
    // Guards against a loop that compared nothing: all 17 frames must have been seen.
    EXPECT_EQ(frames, int(canopenFrames().size()));
}

TEST_F(PluginConvertTest, PluginNamesThatArePathsAreRefused)
{
    // A library outside LumoraPlugins that would leave a mark if it were loaded.
    const fs::path marker = folder_ / "loaded";
    // The variable belongs to the whole process, so it is removed again at the end to keep it from
    // later tests.
    setenv("TEST_PLUGIN_MARKER", marker.c_str(), 1);
    fs::copy_file(fs::path(TEST_PLUGINS) / "tp_marker.so", folder_ / "evil.so");
    writeProfile("");
    // One name is an absolute path to an existing library, the other a relative path that climbs
    // out with "../".
    for (const std::string& name : {(folder_ / "evil.so").string(), std::string("../") + folder_.filename().string()}) {
        const auto result = convert(canopenFrames(), {"--plugin", name});
        // A refused name is not fatal: the conversion runs on without a plug-in, and the header
        // then has no plug-in line.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("is not a file name of the plugin folder LumoraPlugins"), std::string::npos)
            << result.err;
        EXPECT_EQ(headerLine(converted(), "[F9] plugin:"), "");
    }
    // Checked after both runs, so a load under either name would be noticed.
    EXPECT_FALSE(fs::exists(marker));
    unsetenv("TEST_PLUGIN_MARKER");
}

}  // namespace
