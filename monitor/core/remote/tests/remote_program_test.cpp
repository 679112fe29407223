// The program driven over TCP as a test system drives it: a script of
// commands against `Lumora --remote --port P` on virtual net 42.
#include "processing/log_reader.h"
#include "testsupport/child_process.h"
#include "testsupport/file_text.h"
#include "testsupport/line_client.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"
#include "win/folders.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvek::test::binPath;
using orvek::test::LineClient;
using orvek::test::makeScratchFolder;
using orvek::test::readFile;

// A monitor under remote control with settings of its own.
class RemoteMonitor {
public:
    // The program starts as part of construction, so the settings folder must be in place before a
    // monitor is created. Its standard error goes to a file in a scratch folder, which printed()
    // and errors() read while it runs.
    explicit RemoteMonitor(std::uint16_t port = orvek::test::freeLoopbackPort())
        : errors_(makeScratchFolder("monitor") / "stderr"), port_(port),
          process_(binPath("Lumora").string(), {"--remote", "--port", std::to_string(port_)}, {}, errors_.string())
    { }

    // A client once the server listens; none when the program gave up.
    std::unique_ptr<LineClient> connect()
    {
        // Up to 3000 tries 10 ms apart give the program at least 30 seconds to listen. Each try
        // needs a new client, and the loop ends early once the process is gone.
        for (int i = 0; i < 3000 && process_.running(); ++i) {
            auto client = std::make_unique<LineClient>(port_);
            if (client->connected())
                return client;
            std::this_thread::sleep_for(10ms);
        }
        return nullptr;
    }
    std::optional<int> waitForExit() { return process_.waitForExit(60s); }
    // Ends the program as the system asks a program to end.
    std::optional<int> terminate()
    {
        process_.terminate();
        return waitForExit();
    }
    // Waits until the program printed text to standard error.
    bool printed(const std::string& text) const
    {
        // Output arrives at any time, so the whole file is read again on each turn. The search
        // after the loop decides the result, which is false when the text has not come after about
        // 30 seconds.
        for (int i = 0; i < 3000 && errors().find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(10ms);
        return errors().find(text) != std::string::npos;
    }
    std::string errors() const { return readFile(errors_); }

private:
    std::filesystem::path errors_;
    std::uint16_t port_;
    // Declared last because members are initialised in this order, and starting the process needs
    // both the error file's path and the port.
    orvek::test::ChildProcess process_;
};

class RemoteProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets an empty settings folder, so nothing a former test's monitor stored can
        // change the answers expected here.
        settings_ = makeScratchFolder("settings");
        ::setenv("ORVEK_CONFIG_DIR", settings_.c_str(), 1);
    }
    // The variable belongs to the whole test process and would outlive this test, so it is pointed
    // back at the common folder.
    void TearDown() override { ::setenv("ORVEK_CONFIG_DIR", orvek::test::settingsFolder().c_str(), 1); }

    std::filesystem::path settings_;
};

// Returns the frame records in file order and skips other record types. A log that cannot be
// opened gives an empty list, so a caller may poll before the file exists. Reading stops at the
// first result that is not a record.
std::vector<processing::LogFrameRecord> loggedFrames(const std::filesystem::path& log)
{
    std::vector<processing::LogFrameRecord> frames;
    processing::LogRecordReader reader({99, 0}, processing::LogWalkRules::Framing);
    if (!reader.Open(log, nullptr))
        return frames;
    while (reader.Next() == processing::LogReadResult::Record) {
        if (reader.Record().type == processing::kLogRecordFrame)
            frames.push_back(
                processing::decodeLogFrameRecord(reader.Record().first<processing::kLogFrameRecordSize>()));
    }
    return frames;
}

// Repeated identifiers fall together, so the result tells which ones were logged and not how
// often.
std::set<std::uint32_t> loggedIds(const std::filesystem::path& log)
{
    std::set<std::uint32_t> ids;
    for (const auto& frame : loggedFrames(log))
        ids.insert(frame.id);
    return ids;
}

// frame_sender: count frames from first id on (first + i % 256), then the
// remote frame 0x7F0 and the 29-bit frame 0x1234567.
void sendFrames(int count, std::uint32_t first = 0x100)
{
    const auto sent =
        orvek::test::runProgram(binPath("frame_sender").string(), {"42", std::to_string(count), std::to_string(first)});
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
}
// Logged 29-bit identifiers carry this flag bit, so expected values need it as well to compare
// equal.
constexpr std::uint32_t kFrame29 = VYLAN_IDFLAG_29BIT | 0x1234567;

// 300 frames from 0x100 on, then a marker the log shows once the monitor
// has taken all of them: id 0x101 with data 0 (in the run it carries 1 and 257).
void sendAndSettle(const std::filesystem::path& log)
{
    // Offsets run modulo 256, so 300 frames cover 0x100 to 0x1FF once and 0x100 to 0x12B a second
    // time.
    sendFrames(300);
    // The loaded profile must let 0x101 through, or the marker never reaches the log and the wait
    // below runs to its end.
    sendFrames(1, 0x101);
    const auto marked = [&] {
        const auto frames = loggedFrames(log);
        return std::any_of(frames.begin(), frames.end(), [](const auto& frame) {
            return frame.id == 0x101 && frame.data[0] == 0 && frame.data[1] == 0;
        });
    };
    // Waits about 20 seconds at least before giving up. Running out of time is not reported here;
    // the caller's comparison of the log has to show it.
    for (int i = 0; i < 2000 && !marked(); ++i)
        std::this_thread::sleep_for(10ms);
}

// Identifiers 0x100-0x10F enabled; the 29-bit ranges as given.
std::filesystem::path writeProfile(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& ranges29, const std::string& extra = "")
{
    const auto path = folder / name;
    // Two hex digits make one byte and each byte enables eight identifiers, so 512 digits cover
    // all 2048 11-bit identifiers. Byte 0x20 starts at 0x20 * 8 = 0x100 and byte 0x21 at 0x108,
    // which together gives 0x100 to 0x10F.
    std::string map(512, '0');
    map[2 * 0x20] = map[2 * 0x20 + 1] = 'F';
    map[2 * 0x21] = map[2 * 0x21 + 1] = 'F';
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before its path is returned. ranges29 brings its own section header; without one its lines
    // would fall under "[filter]".
    std::ofstream(path, std::ios::binary) << "[filter]\r\nactive ids=" << map << "FE\r\n"
                                          << ranges29 << "[device]\r\nnet=42\r\nbaud=6\r\n"
                                          << extra;
    return path;
}

// One long session in which each step builds on the state left by the one before: the profile, log
// name and run state persist, so steps cannot be reordered freely.
TEST_F(RemoteProgramTest, AScriptDrivesTheMonitor)
{
    RemoteMonitor monitor;
    auto client = monitor.connect();
    ASSERT_TRUE(client) << monitor.errors();
    const auto folder = makeScratchFolder("script");

    // Every state, every answer, with fresh settings (net 0 has no board).
    EXPECT_EQ(client->ask("status"), "0:OK:IDLE");
    EXPECT_EQ(client->ask("STATUS"), "0:OK:IDLE");
    EXPECT_EQ(client->ask("test"), "0:OK");
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // minor version open.
    EXPECT_EQ(client->ask("info").rfind("0:OK:Lumora=8.", 0), 0u);
    EXPECT_EQ(client->ask("help").rfind("0:OK:profile_load <path>, logging_set_filename <path>, ", 0), 0u);
    EXPECT_EQ(client->ask("echo hello there"), "hello there");
    EXPECT_EQ(client->ask("Echo x"), "-3:ERROR_UNKNOWN_COMMAND:Echo x");
    EXPECT_EQ(client->ask("stop"), "0:OK");
    EXPECT_EQ(client->ask("start"), "-1:ERROR:CAN net open failure");
    // The net still cannot be opened, as the start above showed, yet the answer names the file:
    // the missing name is noticed first.
    EXPECT_EQ(client->ask("logging_start"), "-1:ERROR:file name is empty");
    EXPECT_EQ(client->ask("logging_set_filename"), "-5:ERROR_WRONG_PARAMETER");
    EXPECT_EQ(client->ask("profile_load"), "-5:ERROR_WRONG_PARAMETER");
    EXPECT_EQ(client->ask("profile_load " + (folder / "missing.qrmini").string()), "-1:ERROR");

    // A bad rate gives its own reason.
    const auto badRate = folder / "badrate.qrmini";
    std::ofstream(badRate, std::ios::binary) << "[device]\r\nnet=42\r\nbaud=-1\r\nbaud-input=1C\r\n";
    // Loading accepts the profile; the unusable rate shows only when a start tries to use it.
    EXPECT_EQ(client->ask("profile_load " + badRate.string()), "0:OK");
    EXPECT_EQ(client->ask("start"), "-1:ERROR:bitrate input invalid");

    // Reception, with commands that refuse or ignore the running state.
    const auto filtered = writeProfile(folder, "filtered.qrmini", "[filter29]\r\nnum=1\r\n1=01234567-01234567\r\n");
    EXPECT_EQ(client->ask("profile_load " + filtered.string()), "0:OK");
    EXPECT_EQ(client->ask("start"), "0:OK");
    EXPECT_EQ(client->ask("status"), "0:OK:BUSY:RUN");
    // A second start while running is answered OK and changes nothing, whereas logging_start and
    // profile_load are refused until the stop below.
    EXPECT_EQ(client->ask("start"), "0:OK");
    EXPECT_EQ(client->ask("logging_start"), "-3:ERROR_WRONG_STATE:");
    EXPECT_EQ(client->ask("profile_load " + filtered.string()), "-3:ERROR_WRONG_STATE");
    EXPECT_EQ(client->ask("stop"), "0:OK");
    EXPECT_EQ(client->ask("status"), "0:OK:IDLE");

    // A logging run: the profile's identifiers decide what reaches the file.
    const auto log = folder / "run.qrmlog";
    EXPECT_EQ(client->ask("logging_set_filename " + log.string()), "0:OK");
    EXPECT_EQ(client->ask("logging_start"), "0:OK");
    EXPECT_EQ(client->ask("status"), "0:OK:BUSY:LOG");
    sendAndSettle(log);
    EXPECT_EQ(client->ask("logging_stop"), "0:OK");
    // Of the frames sent, 0x110 to 0x1FF and the remote frame 0x7F0 are outside the map. What
    // remains is the sixteen identifiers from 0x100 on and the 29-bit frame, which the range of
    // one value lets through.
    std::set<std::uint32_t> expected;
    for (std::uint32_t id = 0x100; id < 0x110; ++id)
        expected.insert(id);
    expected.insert(kFrame29);
    EXPECT_EQ(loggedIds(log), expected);

    // Reply mode off: only status and help are answered.
    client->send("reply_off\r\n");
    // ask takes the next line that arrives, so an answer to reply_off would turn up here in place
    // of the status.
    EXPECT_EQ(client->ask("status"), "0:OK:IDLE") << "reply_off itself has no answer";
    // Sent without waiting, because neither line is answered now. The BUSY:RUN that follows shows
    // that start was still carried out.
    client->send("start\r\nfrobnicate\r\n");
    EXPECT_EQ(client->ask("status"), "0:OK:BUSY:RUN");
    client->send("stop\r\n");
    EXPECT_EQ(client->ask("reply_on"), "0:OK");
    EXPECT_EQ(client->ask("status"), "0:OK:IDLE");

    // Lines split over several segments, with every kind of line end.
    client->send("sta");
    std::this_thread::sleep_for(50ms);
    client->send("tus\r");
    std::this_thread::sleep_for(50ms);
    client->send("\ntest\n\necho a");
    std::this_thread::sleep_for(50ms);
    client->send("b\n\r");
    EXPECT_EQ(client->line(), "0:OK:IDLE");
    EXPECT_EQ(client->line(), "0:OK");
    EXPECT_EQ(client->line(), "ab");

    // A trigger run waits for its start frame, then logs.
    const auto trigger = folder / "trigger.qrmlog";
    const auto triggered = folder / "trigger.qrmini";
    // The start condition is the single identifier 1365, which is 0x555, the frame sent below.
    std::ofstream(triggered, std::ios::binary)
        << "[device]\r\nnet=42\r\nbaud=6\r\n[Trig start]\r\ncan_check=1\r\ncan_id_from=1365\r\ncan_id_to=1365\r\n"
        << "[Trig output]\r\noutput_check=1\r\nfilename=" << trigger.string() << "\r\n";
    EXPECT_EQ(client->ask("profile_load " + triggered.string()), "0:OK");
    EXPECT_EQ(client->ask("trigger_start"), "0:OK");
    EXPECT_EQ(client->ask("status"), "0:OK:BUSY:TRIG:WAIT");
    sendFrames(1, 0x555);
    std::string state;
    // The frame takes effect at some later moment, so the status is asked up to 500 times while it
    // still says WAIT. The last answer is kept, and a failure then shows the state reached.
    for (int i = 0; i < 500 && (state = client->ask("status")) == "0:OK:BUSY:TRIG:WAIT"; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(state, "0:OK:BUSY:TRIG:TRIGGERED");
    EXPECT_EQ(client->ask("trigger_stop"), "0:OK");
    EXPECT_TRUE(std::filesystem::exists(trigger));
    EXPECT_EQ(client->ask("trigger_start"), "0:OK") << "the same run again";
    EXPECT_EQ(client->ask("trigger_stop"), "0:OK");

    // The exit ends the program while the client stays connected.
    EXPECT_EQ(client->ask("application_exit"), "0:OK");
    const auto code = monitor.waitForExit();
    ASSERT_TRUE(code.has_value()) << "the monitor did not end";
    EXPECT_EQ(*code, 0) << monitor.errors();
    // The client was never closed on this side, so the end of the connection must come from the
    // program.
    EXPECT_TRUE(client->closedByServer());
    // Looked at after the exit, so that reports a sanitizer prints while the program shuts down
    // are included.
    EXPECT_EQ(monitor.errors().find("Sanitizer"), std::string::npos) << monitor.errors();
}

TEST_F(RemoteProgramTest, ProfilesDecideWhichFramesReachTheLog)
{
    RemoteMonitor monitor;
    auto client = monitor.connect();
    ASSERT_TRUE(client) << monitor.errors();
    const auto folder = makeScratchFolder("filters");
    // One monitor serves all the runs, so each must stop logging before the next loads its
    // profile. A log name of its own keeps one run's identifiers out of another's result.
    const auto run = [&](const std::filesystem::path& profile, const char* name) {
        const auto log = folder / name;
        EXPECT_EQ(client->ask("profile_load " + profile.string()), "0:OK");
        EXPECT_EQ(client->ask("logging_set_filename " + log.string()), "0:OK");
        EXPECT_EQ(client->ask("logging_start"), "0:OK");
        sendAndSettle(log);
        EXPECT_EQ(client->ask("logging_stop"), "0:OK");
        return loggedIds(log);
    };

    std::set<std::uint32_t> ids11;
    for (std::uint32_t id = 0x100; id < 0x110; ++id)
        ids11.insert(id);
    // No 29-bit range holds the 29-bit frame.
    EXPECT_EQ(run(writeProfile(folder, "narrow.qrmini", "[filter29]\r\nnum=1\r\n1=00001000-00001FFF\r\n"), "a.qrmlog"),
              ids11);
    // Without "filter29" every 29-bit identifier passes.
    std::set<std::uint32_t> with29 = ids11;
    with29.insert(kFrame29);
    EXPECT_EQ(run(writeProfile(folder, "open.qrmini", ""), "b.qrmlog"), with29);
    // A damaged enable map enables every 11-bit identifier.
    const auto damaged = folder / "damaged.qrmini";
    std::ofstream(damaged, std::ios::binary) << "[filter]\r\nactive ids=00FF\r\n[device]\r\nnet=42\r\nbaud=6\r\n";
    const auto all = run(damaged, "c.qrmlog");
    // 0x100 to 0x1FF make 256 identifiers; the other two are the remote frame 0x7F0 and the 29-bit
    // frame.
    EXPECT_EQ(all.size(), 256u + 2u);
    EXPECT_TRUE(all.count(0x7F0));

    EXPECT_EQ(client->ask("application_exit"), "0:OK");
    EXPECT_EQ(monitor.waitForExit(), 0) << monitor.errors();
}

TEST_F(RemoteProgramTest, ClientsAtOnceGetTheirOwnAnswersAndADeadClientHarmsNone)
{
    RemoteMonitor monitor;
    // Stays connected through everything below and is asked again at the end, to show that neither
    // the lost client nor the busy ones disturbed it.
    auto first = monitor.connect();
    ASSERT_TRUE(first) << monitor.errors();
    {
        auto killed = monitor.connect();
        ASSERT_TRUE(killed);
        // No line end follows, so the client goes away at the end of this block with half a
        // command waiting in the server.
        killed->send("stat");
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int c = 0; c < 3; ++c) {
        // c is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, c] {
            auto client = monitor.connect();
            for (int i = 0; i < 40 && client; ++i) {
                // Words such as "c1.7" occur once in the whole test, so an answer given to the
                // wrong client cannot match by chance.
                const std::string word = "c" + std::to_string(c) + "." + std::to_string(i);
                if (client->ask("echo " + word) != word || client->ask("status") != "0:OK:IDLE")
                    ++wrong;
            }
            // A client that never connected skips the loop above and would otherwise pass
            // unnoticed.
            if (!client)
                ++wrong;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(first->ask("status"), "0:OK:IDLE");
    EXPECT_EQ(first->ask("application_exit"), "0:OK");
    EXPECT_EQ(monitor.waitForExit(), 0) << monitor.errors();
}

TEST_F(RemoteProgramTest, APortThatCannotBeBoundIsAFailedStart)
{
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0, so bind picks a free one and getsockname reads it back afterwards. The
    // socket must stay open while the monitor runs, as that is what keeps the port taken.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    RemoteMonitor monitor(ntohs(address.sin_port));
    // Waiting for the message first makes sure the bind was tried before the program is told to
    // end. The exit code 0 below shows that the failure did not turn into a failing exit.
    EXPECT_TRUE(monitor.printed("Lumora: Failed to start remoting!")) << monitor.errors();
    EXPECT_EQ(monitor.terminate(), 0) << monitor.errors();
    ::close(taken);
}

}  // namespace
