// The program Dictora under a real X server against a node of our own:
// the batch download and a start that reads an object.

#include "bus_fixture.h"
#include "dictora/sdo_session.h"
#include "registry/registry.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

using namespace std::chrono_literals;

namespace dictora::test {
namespace {

// The command lines below repeat this number as the text "5" after -m, so change both together.
constexpr int kNode = 5;

// Runs the program to its end for its exit code and error text, so it suits the batch runs; the
// dialog tests use ChildProcess.
orvek::test::RunResult dictora(const std::vector<std::string>& args)
{
    return orvek::test::runProgram(orvek::test::binPath("Dictora").string(), args);
}

std::string fileOf(const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary that dies at the end of its statement, so the file is flushed and
    // closed before its path is handed on.
    const auto path = orvek::test::makeScratchFolder("txdom") / "image.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path.string();
}

bool registryKeyExists()
{
    return reg::Key::open(reg::Root::CurrentUser, "Software\\Orvek\\Dictora").ok();
}

TEST(Program, BatchDownloadLeavesTheFileInTheObject)
{
    setUpBus();
    NodeProcess node(kNode);
    // The zero byte after the letters would expose a transfer that treats the file as text and
    // stops there.
    const std::vector<uint8_t> image{'O', 'r', 'v', 'e', 'k', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto run = dictora({"-txdom", "-n", "42", "-m", "5", "-o", "0x2003", "-s", "0", fileOf(image)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    SdoSession session;
    uint8_t buffer[kSdoBufferSize] = {};
    // Goes in as the buffer's capacity, 1024, and comes back as the number of bytes read.
    int32_t length = sizeof buffer;
    uint32_t abortCode = 0;
    ASSERT_EQ(session.SdoUpload(kNet, kNode, 0x2003, 0, buffer, &length, &abortCode), MCAL_OK);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), image);

    // Listening starts after the good download and the read-back, so their frames do not count
    // below.
    BusListener bus;
    const auto missingFile = dictora({"-txdom", "-n", "42", "-m", "5", "-o", "0x2003", "/nonexistent/image.bin"});
    EXPECT_EQ(missingFile.exitCode, 1);
    EXPECT_NE(missingFile.err.find("Cannot access the file specified on the command line:"), std::string::npos);
    // Without -o the index stays -1, outside 0-0xFFFF, and is refused before anything goes on the
    // bus.
    const auto missingObject = dictora({"-txdom", "-n", "42", "-m", "5", fileOf(image)});
    EXPECT_EQ(missingObject.exitCode, 1);
    EXPECT_NE(missingObject.err.find("failed: -1/MCAL_SYS_ERROR"), std::string::npos) << missingObject.err;
    // Has to stand before the next run, which does reach the node.
    EXPECT_TRUE(bus.frames(200).empty());

    const auto aborted = dictora({"-txdom", "-n", "42", "-m", "5", "-o", "0x2007", fileOf(image)});
    EXPECT_EQ(aborted.exitCode, 1);
    EXPECT_NE(aborted.err.find("failed: 196/ABORT  $(0601.0002) Attempt to write a read only object."),
              std::string::npos)
        << aborted.err;
    EXPECT_FALSE(registryKeyExists()) << "the batch mode writes no registry value";
}

TEST(Program, AStartReadsTheObjectOnTheIdentifiersOfTheBases)
{
    setUpBus();
    // Requests on 0x610 + node, answers on 0x590 + node.
    NodeProcess node(kNode, {"--bases", "0x610", "0x590"});
    // The program keeps running while the node's lines are polled. For node 5 the requests go out
    // on 0x615 and the answers come on 0x595.
    orvek::test::ChildProcess program(orvek::test::binPath("Dictora").string(),
                                      {"/rx", "0x590", "/tx", "0x610", "-n", "42", "-m", "5", "-o", "0x1018"});
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline) {
        lines = node.lines();
        if (lines.size() >= 6) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "upload 1018 00 0");
    EXPECT_EQ(lines[4], "upload 1018 04 0");
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(registryKeyExists()) << "a start writes the program's values";
}

TEST(Program, AnUnknownFlagShowsTheUsageAndStartsTheDialog)
{
    const auto err = orvek::test::makeScratchFolder("usage") / "err.txt";
    // The error output goes to a file because the program is still running when its text is
    // checked.
    orvek::test::ChildProcess program(orvek::test::binPath("Dictora").string(), {"-q", "-txdom"}, {}, err.string());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string text;
    // Each pass rereads the whole file, as the program may still be writing it.
    while (std::chrono::steady_clock::now() < deadline && text.find("file name") == std::string::npos) {
        std::ifstream file(err);
        text.assign(std::istreambuf_iterator<char>(file), {});
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(text.find("Command line options:\nSDO-Rx-ID:\t/rx value"), std::string::npos) << text;
    // Gives a program that quits after printing the usage time to be gone before the check.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program.running()) << "the batch mode is not run; the dialog starts";
}

}  // namespace
}  // namespace dictora::test
