// The program opening log files from its command line, on a real X server.
#include "generated_logs.h"
#include "testsupport/child_process.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvek::test::binPath;
using orvek::test::readFile;
using orvek::test::makeScratchFolder;

// An X server of the test's own on a display nobody uses.
class XServer {
public:
    // Starts the server, then waits until clients can find it, so a Monitor built next has a
    // display to connect to.
    XServer()
        : display_(":" + std::to_string(freeDisplay())),
          server_("/usr/bin/Xvfb", {display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"})
    {
        // Dropping the colon turns ":421" into "421", which gives the socket name X421.
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        // Up to 500 waits of 10 ms, about five seconds in all.
        for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(10ms);
    }
    ~XServer()
    {
        server_.terminate();
        server_.waitForExit(10s);
    }
    const std::string& display() const { return display_; }

private:
    static int freeDisplay()
    {
        // The search starts between 100 and 899 depending on the process id, which spreads out
        // tests running at once: id 4321 starts at 421. It moves up while a lock file exists.
        for (int display = 100 + ::getpid() % 800;; ++display)
            if (!std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
                return display;
    }

    // Must stay declared before server_, whose arguments are built from it.
    std::string display_;
    orvek::test::ChildProcess server_;
};

// The monitor started with files; its message boxes go to standard error
// and answer with their default button.
class Monitor {
public:
    // The members are initialised in declaration order: the error file, then the environment, then
    // the child that inherits it. The body afterwards sets the test process's own variables back
    // to offscreen and the common settings folder.
    Monitor(const XServer& x, const std::vector<std::string>& files)
        : errors_(makeScratchFolder("monitor") / "stderr"), prepared_(prepare(x)),
          process_(binPath("Lumora").string(), files, {}, errors_.string())
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ORVEK_CONFIG_DIR", orvek::test::settingsFolder().c_str(), 1);
    }
    ~Monitor()
    {
        // Also runs after close(), so a process that has already ended is terminated and waited
        // for again.
        process_.terminate();
        process_.waitForExit(60s);
    }

    // Waits until standard error holds the text.
    bool shows(const std::string& text)
    {
        // Polls for about 30 seconds at most and stops early once the process has ended.
        for (int i = 0; i < 3000 && process_.running(); ++i) {
            if (errors().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        // One last read catches text written between the previous read and the end of the process.
        return errors().find(text) != std::string::npos;
    }
    std::string errors() const { return readFile(errors_); }
    std::optional<int> close()
    {
        process_.terminate();
        return process_.waitForExit(60s);
    }

private:
    // The child's environment: the test's X server and settings of its own.
    static bool prepare(const XServer& x)
    {
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("LUMORA_REPORT_TITLE", "1", 1);
        ::setenv("ORVEK_CONFIG_DIR", makeScratchFolder("settings").c_str(), 1);
        // The result exists so that the call can initialise prepared_ ahead of process_.
        return true;
    }

    std::filesystem::path errors_;
    bool prepared_;
    orvek::test::ChildProcess process_;
};

TEST(LogViewerProgram, ThreeLogsWithADamagedOneAndARefusedFolder)
{
    const auto folder = makeScratchFolder("logs");
    processing::test::writeLog(folder / "a.qrmlog", processing::test::makeFrames(10));
    // Twenty bytes of filler are too short for a log, which produces the truncated-file error
    // expected below.
    std::ofstream(folder / "b.qrmlog", std::ios::binary) << std::string(20, 'x');
    processing::test::writeLog(folder / "c.qrmlog", processing::test::makeFrames(5, 100));
    const std::string a = (folder / "a.qrmlog").string();
    const std::string b = (folder / "b.qrmlog").string();
    const std::string c = (folder / "c.qrmlog").string();
    // Declared outside the inner blocks so that it outlives both monitors.
    XServer x;

    {
        // The default answer (No) stops at the damaged file, the second of three.
        Monitor monitor(x, {c, b, a});
        // The files are given as c, b, a, but the title lists them by name and shortens the third
        // to dots.
        EXPECT_TRUE(monitor.shows("Lumora window title: Lumora - Log file viewer - [" + a + "], [" + b + "] ... \n"))
            << monitor.errors();
        EXPECT_TRUE(monitor.shows("Lumora: Error importing file:\n" + b +
                                  "\n\nUnexpected end of file / file truncated [4]\n\nDo you want to contine loading "
                                  "files?\n"))
            << monitor.errors();
        // Loading stops at b, so two of the three selected files were tried and c was not.
        EXPECT_TRUE(monitor.shows("Lumora open logfiles error: Error importing 1 of 2 file(s)!\n(3 selected)\n\n"))
            << monitor.errors();
        const auto code = monitor.close();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0) << monitor.errors();
        EXPECT_EQ(monitor.errors().find("Sanitizer"), std::string::npos) << monitor.errors();
    }
    {
        // A folder among the files refuses them all.
        std::filesystem::create_directory(folder / "folder.qrmlog");
        // The folder carries a log's extension, so it can be refused only for being a folder.
        Monitor monitor(x, {a, (folder / "folder.qrmlog").string()});
        EXPECT_TRUE(monitor.shows("Open logfiles: Directories not supported.\n")) << monitor.errors();
        EXPECT_EQ(monitor.errors().find("Log file viewer"), std::string::npos);
    }
}

}  // namespace
