// The program itself, started headless as a user would start it.
#include "processing/log_reader.h"
#include "registry/registry.h"
#include "vylan/vylan.h"
#include "win/folders.h"
#include "testsupport/child_process.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

using namespace std::chrono_literals;
using orvek::test::binPath;
using orvek::test::makeScratchFolder;
using orvek::test::readFile;

// A running monitor whose standard error goes to a file; it prints its
// title once its window is shown (LUMORA_REPORT_TITLE).
class Monitor {
public:
    // Each monitor gets a scratch folder of its own, so the error texts of several running at once
    // do not mix. The program can be replaced to start it under another name.
    explicit Monitor(const std::vector<std::string>& args = {},
                     const std::filesystem::path& program = binPath("Lumora"))
        : errors_(makeScratchFolder("monitor") / "stderr"), process_(program.string(), args, {}, errors_.string())
    { }

    // Polls the error file until the title line is complete or the process has ended. Without a
    // title it returns a text holding the error output, so a failed comparison shows the reason at
    // once. The tests also use it to wait until the window is up.
    std::string title()
    {
        const std::string marker = "Lumora window title: ";
        std::string title;
        orvek::test::waitUntil([&] {
            const std::string text = errors();
            const auto at = text.find(marker);
            // The line end is required as well, because the file may be read while the line is
            // only partly written and the title would be cut short.
            if (at == std::string::npos || text.find('\n', at) == std::string::npos)
                return !process_.running();
            // With the marker of 21 characters at position 0 and the line end at 31, 31 - 0 - 21 =
            // 10 characters are taken: "Lumora (1)".
            title = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
            return true;
        });
        return title.empty() ? "no title; stderr: " + errors() : title;
    }

    // Closes the window as the system asks a program to end.
    std::optional<int> close()
    {
        // This only asks the process to end. The exit code comes from the wait, and the result is
        // empty if the process is still running when the patience runs out.
        process_.terminate();
        return process_.waitForExit(orvek::test::kPatience);
    }

    // Reads the file anew on each call, so the text grows while the monitor runs.
    std::string errors() const { return readFile(errors_); }

private:
    // Must stay declared before the process: members are initialized in this order, and the
    // process is given this path when it starts.
    std::filesystem::path errors_;
    orvek::test::ChildProcess process_;
};

// Every test starts its monitors with settings of their own.
class ProgramTest : public ::testing::Test {
protected:
    // The monitors inherit the environment, so it has to be set before one is started. The test
    // process uses the same folder when it writes the INI file or reads the registry, which is how
    // both sides share settings.
    void SetUp() override
    {
        ::setenv("LUMORA_REPORT_TITLE", "1", 1);
        ::setenv("ORVEK_CONFIG_DIR", makeScratchFolder("settings").c_str(), 1);
    }
    // Goes back to the common settings folder, so that later code in this process does not use the
    // folder of a finished test.
    void TearDown() override { ::setenv("ORVEK_CONFIG_DIR", orvek::test::settingsFolder().c_str(), 1); }
};

// The ASSERT leaves only this function, not the test that calls it; it guards the access to the
// empty optional below.
void expectCleanExit(Monitor& monitor)
{
    const auto code = monitor.close();
    ASSERT_TRUE(code.has_value()) << "the monitor did not end";
    EXPECT_EQ(*code, 0) << monitor.errors();
    // A sanitizer's report counts as a failure even if the exit code is 0.
    EXPECT_EQ(monitor.errors().find("Sanitizer"), std::string::npos) << monitor.errors();
}

// A missing key and a missing value both give 0xDEADBEEF. A test can thus compare directly, and
// can also expect that number to show that nothing was stored.
std::uint32_t storedValue(const char* key, const char* name)
{
    const auto opened = reg::Key::open(reg::Root::CurrentUser, key);
    if (!opened.ok())
        return 0xDEADBEEF;
    return opened.value.queryDword(name).valueOr(0xDEADBEEF);
}

TEST_F(ProgramTest, TitlesNumberTheMonitorsThatRunAtOnce)
{
    // The pointers keep all three monitors running together. Each title is awaited before the next
    // start, so the numbers are given in a known order.
    auto first = std::make_unique<Monitor>();
    EXPECT_EQ(first->title(), "Lumora");
    auto second = std::make_unique<Monitor>();
    EXPECT_EQ(second->title(), "Lumora (1)");
    auto third = std::make_unique<Monitor>();
    EXPECT_EQ(third->title(), "Lumora (2)");
    for (auto* monitor : {first.get(), second.get(), third.get()})
        expectCleanExit(*monitor);

    Monitor next;
    EXPECT_EQ(next.title(), "Lumora") << "numbering starts again once every monitor has ended";
    expectCleanExit(next);
}

TEST_F(ProgramTest, ExitSavesTheWindowPlacementAndStartRestoresIt)
{
    {
        // The four numbers are top, left, height and width, as the stored values below show: 40
        // goes to "y", 30 to "x", 500 to "h" and 900 to "w".
        Monitor placed({"--geometry", "40", "30", "500", "900"});
        ASSERT_EQ(placed.title(), "Lumora");
        expectCleanExit(placed);
    }
    const char* key = "Software\\Orvek\\lumora";
    EXPECT_EQ(storedValue(key, "x"), 30u);
    EXPECT_EQ(storedValue(key, "y"), 40u);
    EXPECT_EQ(storedValue(key, "w"), 900u);
    EXPECT_EQ(storedValue(key, "h"), 500u);
    EXPECT_EQ(storedValue(key, "f"), 0x12u) << "placement valid, graph shown";
    // Only the presence of these values is checked, not their text, as this run opened no profile,
    // send list or log.
    const auto recent = reg::Key::open(reg::Root::CurrentUser, "Software\\Orvek\\lumora\\Recent Paths");
    ASSERT_TRUE(recent.ok());
    for (const char* name : {"ProfileName", "ProfilePath", "SendlistName", "SendlistPath", "LogPath"})
        EXPECT_TRUE(recent.value.queryString(name).ok()) << name;

    // The next start takes the stored placement and saves it unchanged.
    reg::Key::open(reg::Root::CurrentUser, key).value.setDword("x", 50);
    {
        // Started without a geometry, after "x" alone was set to 50. That 50 is still there after
        // the exit shows that the placement came from the registry and not from a default or from
        // the first run.
        Monitor restored;
        ASSERT_EQ(restored.title(), "Lumora");
        expectCleanExit(restored);
    }
    EXPECT_EQ(storedValue(key, "x"), 50u);
    EXPECT_EQ(storedValue(key, "w"), 900u);
}

TEST_F(ProgramTest, LinModeHasItsOwnTitleAndKey)
{
    Monitor lin({"--lin"});
    EXPECT_EQ(lin.title(), "Lumora/LIN");
    expectCleanExit(lin);
    EXPECT_EQ(storedValue("Software\\Orvek\\lumora_lin", "f"), 0x12u);
    // The value is absent: the LIN run has not written to the key of the normal mode.
    EXPECT_EQ(storedValue("Software\\Orvek\\lumora", "f"), 0xDEADBEEFu);

    // A program named lumora_lin runs in LIN mode but keeps the settings of "lumora".
    const auto named = makeScratchFolder("named") / "lumora_lin";
    // A link gives the same binary another name, so the name alone selects the mode; no option is
    // passed.
    std::filesystem::create_symlink(binPath("Lumora"), named);
    Monitor byName({}, named);
    EXPECT_EQ(byName.title(), "Lumora/LIN");
    expectCleanExit(byName);
    // The value was still absent after the run with "--lin", so it was this run that wrote it.
    EXPECT_EQ(storedValue("Software\\Orvek\\lumora", "f"), 0x12u);
}

TEST_F(ProgramTest, ReportsAProfileThatDoesNotExist)
{
    Monitor monitor({"--start", "nothere.qrmini"});
    ASSERT_EQ(monitor.title(), "Lumora");
    // The text is looked up once, without waiting, so the report has to be written before the
    // title line. The bare name from the command line appears with "./" in front.
    EXPECT_NE(monitor.errors().find(
                  "Lumora: The profile file\n\n\"./nothere.qrmini\"\n\ngiven on the command line does not exist.\n"),
              std::string::npos)
        << monitor.errors();
    expectCleanExit(monitor);
}

// runProgram waits for the end of each run and returns its exit code and error output, so these
// cases need neither a title nor a request to close.
TEST_F(ProgramTest, BatchRunsNeedNoWindowAndLeaveTheRegistryAlone)
{
    const auto folder = makeScratchFolder("dbc");
    std::ofstream(folder / "in.dbc") << "VERSION \"\"\n\nBO_ 100 Engine: 8 Vector__XXX\n"
                                        " SG_ Speed : 0|16@1+ (0.5,0) [0|100] \"km/h\" Vector__XXX\n";
    // The argument after the two file names must not disturb the conversion.
    const auto converted =
        orvek::test::runProgram(binPath("Lumora").string(),
                                {"--dbconvert", (folder / "in.dbc").string(), (folder / "out.csv").string(), "extra"});
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_NE(converted.err.find("Lumora CAN-DBC Convert: Dbc conversion finished:\nIN:\t"), std::string::npos)
        << converted.err;
    EXPECT_NE(readFile(folder / "out.csv").find("Speed;"), std::string::npos);

    const auto failed = orvek::test::runProgram(
        binPath("Lumora").string(), {"--dbconvert", (folder / "missing.dbc").string(), (folder / "o.csv").string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Lumora CAN-DBC Convert: cannot open IN file"), std::string::npos) << failed.err;

    // A folder without logs is a success with nothing to do, exit code 0. A pattern that matches
    // no file, further down, is an error with exit code 1.
    const auto noLogs = orvek::test::runProgram(binPath("Lumora").string(), {"--convert", folder.string()});
    EXPECT_EQ(noLogs.exitCode, 0);
    EXPECT_NE(noLogs.err.find("Lumora ASCII conversion: 0 file(s) converted.\n"), std::string::npos) << noLogs.err;
    // The folder now holds one file with the right extension and wrong content: it is skipped and
    // counted, and the exit code becomes 1.
    std::ofstream(folder / "broken.qrmlog") << "not a log";
    const auto broken = orvek::test::runProgram(binPath("Lumora").string(), {"--convert", folder.string()});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("Lumora ASCII conversion: 0 file(s) converted.\n1 invalid file(s) skipped!\n"),
              std::string::npos)
        << broken.err;
    const auto none =
        orvek::test::runProgram(binPath("Lumora").string(), {"--convert", (folder / "none*.qrmlog").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("Lumora ASCII conversion: Option --convert\n\nNo files found.\n"), std::string::npos)
        << none.err;

    // The option wins over "--start". Titles are being reported in this test, so a window would
    // have shown itself in the error output.
    const auto timePeriod = orvek::test::runProgram(binPath("Lumora").string(), {"--jxtimeperiod", "--start"});
    EXPECT_EQ(timePeriod.exitCode, 0);
    EXPECT_EQ(timePeriod.err.find("window title"), std::string::npos) << timePeriod.err;

    // The settings folder was new for this test, so this file could exist only if one of the runs
    // above had created it.
    EXPECT_FALSE(std::filesystem::exists(reg::registryFile(reg::Root::CurrentUser)));
}

// The handles of net 42, counted from a handle of the test's own.
class NetWatch {
public:
    // The counter can be read only through a handle, and that handle is counted too: an idle net
    // shows 1, and a running monitor with its three handles makes it 4.
    NetWatch() { EXPECT_EQ(canOpen(42, 0, 1, 1, 0, 0, &handle_), VYLAN_SUCCESS); }
    ~NetWatch() { canClose(handle_); }
    // Polls, because the handles are opened and closed in another process; false means that the
    // number was not reached in time.
    bool waitForHandles(std::uint16_t wanted) const
    {
        return orvek::test::waitUntil([&] { return openHandles() == wanted; });
    }
    std::uint16_t openHandles() const
    {
        // Starts at zero, so a query that fills in nothing gives 0, a count that no check here
        // expects.
        CAN_IF_INFO info{};
        canIoctl(handle_, VYLAN_IOCTL_GET_INFO, &info);
        return info.open_handles;
    }
    std::uint32_t bitrate() const
    {
        std::uint32_t word = 0;
        canGetBaudrate(handle_, &word);
        return word;
    }

private:
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};

TEST_F(ProgramTest, StartOpensTheNetOfTheProfileAndExitClosesIt)
{
    // The number in front is enough to find the net; the name after it is out of date and must not
    // matter.
    std::ofstream(win::appDataFolder() / "Lumora.ini") << "[device]\r\nnet=42 - old name\r\nbaud=6\r\n";
    NetWatch watch;
    Monitor monitor({"--start"});
    ASSERT_EQ(monitor.title(), "Lumora");
    EXPECT_TRUE(watch.waitForHandles(4)) << "receive, transmit and statistics handles beside the test's own; open: "
                                         << watch.openHandles() << "\n"
                                         << monitor.errors();
    // The profile's 6 is the program's own value, not the word the driver uses: on the net it
    // becomes 4.
    EXPECT_EQ(watch.bitrate(), 4u) << "250.0 kbit/s";
    expectCleanExit(monitor);
    EXPECT_TRUE(watch.waitForHandles(1));
}

TEST_F(ProgramTest, AStartThatFailsLeavesNoHandleOpen)
{
    std::ofstream(win::appDataFolder() / "Lumora.ini") << "[device]\r\nnet=42\r\nbaud=-1\r\nbaud-input=1C\r\n";
    NetWatch watch;
    Monitor monitor({"--start"});
    ASSERT_EQ(monitor.title(), "Lumora");
    // The error may arrive after the title. The result of the wait is not used, since the check
    // that follows decides and prints the error output.
    orvek::test::waitUntil([&] { return monitor.errors().find("invalid") != std::string::npos; });
    EXPECT_NE(monitor.errors().find("Lumora: Bitrate input is invalid."), std::string::npos) << monitor.errors();
    EXPECT_EQ(watch.openHandles(), 1);
    expectCleanExit(monitor);
}

// The frame records of a log, as far as they are written; end and fault
// tell how the walk ended.
std::vector<processing::LogFrameRecord> loggedFrames(const std::filesystem::path& log,
                                                     processing::LogWalkRules rules = processing::LogWalkRules::Framing,
                                                     processing::LogReadResult* end = nullptr,
                                                     std::string* fault = nullptr)
{
    // Walks the log from the start and keeps the frame records only, skipping the other types. It
    // may be called while the monitor is still writing: the walk stops at the first result that is
    // not a record, and the caller simply tries again.
    std::vector<processing::LogFrameRecord> frames;
    processing::LogRecordReader reader({99, 0}, rules);
    // A log that does not exist yet gives an empty list. In that case end is left as the caller
    // set it, and fault is up to Open.
    if (!reader.Open(log, fault))
        return frames;
    processing::LogReadResult result;
    while ((result = reader.Next()) == processing::LogReadResult::Record)
        if (reader.Record().type == processing::kLogRecordFrame)
            frames.push_back(
                processing::decodeLogFrameRecord(reader.Record().first<processing::kLogFrameRecordSize>()));
    if (end)
        *end = result;
    if (fault)
        *fault = reader.Message();
    return frames;
}

// frame_sender's frames of one run: count numbered data frames, then a
// remote frame 0x7F0 and this 29-bit frame.
constexpr std::uint32_t kClosing29Bit = std::uint32_t(VYLAN_IDFLAG_29BIT | 0x1234567);
// A count of 0 sends just the two closing frames. The ASSERT ends this function, not the test.
void sendFrames(int count)
{
    const auto sent = orvek::test::runProgram(binPath("frame_sender").string(), {"42", std::to_string(count)});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
}

TEST_F(ProgramTest, LogOptionLogsWhatAnotherProgramSends)
{
    const auto log = makeScratchFolder("log") / "run.qrmlog";
    std::ofstream(win::appDataFolder() / "Lumora.ini")
        << "[device]\r\nnet=42\r\nbaud=6\r\n[Trig output]\r\nfilename=" << log.string() << "\r\n";
    NetWatch watch;
    Monitor monitor({"--log"});
    ASSERT_EQ(monitor.title(), "Lumora");
    ASSERT_TRUE(watch.waitForHandles(4)) << monitor.errors();
    // The handles open a moment before the reception starts, and what comes
    // before the start is dropped: frames go out until some are logged.
    ASSERT_TRUE(orvek::test::waitUntil([&] {
        // Only closing frames go out here, so the attempts add nothing to the 200 numbered frames
        // counted later, however many of them are needed.
        sendFrames(0);
        return orvek::test::waitUntil([&] { return !loggedFrames(log).empty(); }, 200ms);
    })) << monitor.errors();
    constexpr int kFrames = 200;
    sendFrames(kFrames);
    // The last frame alone proves nothing, since the attempts above end with the same one. The
    // numbered frames have ids below 0x7F0 and the closing ones do not, so exactly 200 low ids
    // with the closing frame last means that the whole run is in the file.
    const auto lastSent = [&] {
        const auto frames = loggedFrames(log);
        return !frames.empty() && frames.back().id == kClosing29Bit &&
               std::count_if(frames.begin(), frames.end(), [](const auto& frame) { return frame.id < 0x7F0; }) ==
                   kFrames;
    };
    EXPECT_TRUE(orvek::test::waitUntil(lastSent));
    expectCleanExit(monitor);

    // Read with the monitor's own rules: the header Lumora wrote must pass its own check.
    processing::LogReadResult end{};
    std::string fault;
    const auto frames = loggedFrames(log, processing::LogWalkRules::Monitor, &end, &fault);
    EXPECT_EQ(end, processing::LogReadResult::End) << fault;
    // There are more than 202 if frames of the attempts were logged. The lower bound also keeps
    // the step back from the end, below, within the list.
    ASSERT_GE(frames.size(), std::size_t(kFrames + 2));
    // Frame numbers count from 1 over the whole log, attempts included, so a lost or doubled
    // record breaks the sequence.
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].time.frameNumber, i + 1);
    // The data frames of the last run, whole and in order, and its two
    // closing frames last.
    const auto run = frames.end() - (kFrames + 2);
    for (int i = 0; i < kFrames; ++i) {
        std::int32_t number = -1;
        // The running number is in the first bytes of the data. It is copied because the bytes
        // need not be aligned for an integer.
        std::memcpy(&number, run[i].data.data(), sizeof number);
        // Ids start at 0x100 and would repeat after 256 frames; with 200 the last one, number 199,
        // has id 0x1C7.
        ASSERT_EQ(run[i].id, std::uint32_t(0x100 + i % 0x100)) << i;
        ASSERT_EQ(number, i);
    }
    EXPECT_EQ(run[kFrames].id, 0x7F0u);
    EXPECT_EQ(run[kFrames + 1].id, kClosing29Bit);
}

}  // namespace
