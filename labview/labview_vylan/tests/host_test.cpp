// The stand-in host program: a script of calls on several threads against
// libvibridge.so, loaded by name, with its messages in the host's debug file.

#include "labview/bridge.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Takes in the whole file through its stream buffer. A file that cannot be opened gives an empty
// string and no error, so a missing debug file shows up as a failed comparison and a thread that
// has just ended as a name that does not match.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LabviewHost, RunsAScriptOnSeveralThreads)
{
    const auto folder = orvek::test::makeScratchFolder("host");
    const auto project = folder / "project.cpj";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // host program starts.
    std::ofstream(project) << "[CANConfig]\nNet=42\nBaud=2\n[CANObjects]\n0x100 8\n[CANSignals]\n"
                              "nibble 0x100 4 7\nlonely 0x200 0 1\n";
    const auto script = folder / "script.txt";
    // The -1 -1 leave net and bit rate to the project file, which is why the open reports net 42
    // and baud 2.
    std::ofstream(script) << "# set up, then two threads, then the end\n"
                             "main open "
                          << project.string()
                          << " -1 -1\n"
                             "writer repeat 200 update 42 nibble 0x1F\n"
                             "reader repeat 200 object 42 0x100\n"
                             "end poll 42 nibble\n"
                             "end close 42\n"
                             "end close 42\n";
    const auto debug = folder / "debug.txt";
    const auto run = orvek::test::runProgram(orvek::test::binPath("labview_host").string(),
                                             {"--debug-file", debug.string(), script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("main open -> 0 slot 42 net 42 baud 2 objects 1 signals 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("writer repeat -> 0\n"), std::string::npos) << run.out;
    // The data bytes are left out of the comparison because the writer changes the object
    // meanwhile. Writer and reader lines are also looked up separately, as either thread may
    // finish first.
    EXPECT_NE(run.out.find("reader repeat -> 0 len 72 data "), std::string::npos) << run.out;
    // The signal covers bits 4 to 7, so of the 0x1F written only the low four bits remain, 15. The
    // second close finds no project and gives 87.
    EXPECT_NE(run.out.find("end poll -> 0 value 15\nend close -> 0\nend close -> 87\n"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(debug), "No CAN object for signal: lonely (CAN ID: 512)\n");
}

// Threads of this process with the given name.
int threadsNamed(const std::string& name)
{
    int count = 0;
    // The kernel ends comm with a newline and cuts thread names to 15 characters, so a longer name
    // would never be counted.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        if (readFile(task.path() / "comm") == name + "\n")
            ++count;
    return count;
}

TEST(LabviewHost, UnloadingClosesProjectsLeftOpen)
{
    const auto folder = orvek::test::makeScratchFolder("host");
    const auto project = folder / "project.cpj";
    std::ofstream(project) << "[CANObjects]\n1 8\n";
    {
        // The inner scope destroys the bridge with the project still open. No close call is made,
        // so the receive thread has to be gone through the unloading alone.
        labview::Bridge bridge(orvek::test::binPath("libvibridge.so").string());
        int32_t net = 42, objects = 0, signals = 0, slot = 0;
        uint32_t baud = 2;
        uint64_t frequency = 0;
        ASSERT_EQ(bridge.CanProjectOpen(project.c_str(), &net, &baud, &frequency, &objects, &signals, &slot),
                  VYLAN_SUCCESS);
        EXPECT_EQ(threadsNamed("CAN DEAMON RX"), 1);
    }
    EXPECT_EQ(threadsNamed("CAN DEAMON RX"), 0);
}

TEST(LabviewHost, RefusesALineItDoesNotKnow)
{
    const auto folder = orvek::test::makeScratchFolder("host");
    const auto script = folder / "script.txt";
    std::ofstream(script) << "main dance 42\n";
    const auto run = orvek::test::runProgram(orvek::test::binPath("labview_host").string(), {script.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "main dance -> not understood\n");
}

}  // namespace
