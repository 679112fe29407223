// Indexes per second of the viewer's full index scan (0x0000-0xFFFF) of a
// node with 20 objects, served by dictora-test-node through the driver host
// on net 42. Usage: dictora_scan [runs]

#include "dictora/viewer_engine.h"
#include "grafon_bench_support.h"
#include "obexa/obexa.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the node inherits the variables that makeFolders set in this process.
extern char** environ;

namespace {

constexpr int kNet = 42;
constexpr int kNode = 5;

// The node in a child process, ready once it printed its first line.
class Node {
public:
    // Starts the node with its standard output on a pipe. A failure is not reported here: it
    // leaves output_ null or a pipe without a writer, and ready() then returns false.
    Node()
    {
        int out[2];
        // Close-on-exec keeps the pipe's own descriptors out of the node; the copy that dup2 makes
        // as its standard output does not carry the flag and stays open.
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = grafon_bench::programPath("dictora-test-node");
        const std::string net = std::to_string(kNet), node = std::to_string(kNode);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(net.c_str()),
                        const_cast<char*>(node.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            // Keeps the destructor from signalling or waiting for a process that was never
            // started.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end. Otherwise the pipe would never report
        // end of file after the node's death, and the join in the destructor would hang.
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    // The order matters: killing the node closes the write end, which ends the drain thread's
    // fgets, so the join returns. Only then may output_ be closed, since the thread reads from it
    // until its end.
    ~Node()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (drain_.joinable()) {
            drain_.join();
        }
        if (output_ != nullptr) {
            fclose(output_);
        }
    }
    // Waits for "ready", then drains the line the node prints per request,
    // so that it never blocks on a full pipe.
    bool ready()
    {
        // fgets keeps the line break, hence the comparison with "ready\n". A node that exits early
        // gives end of file and so false.
        char line[64];
        if (output_ == nullptr || fgets(line, sizeof line, output_) == nullptr || std::string(line) != "ready\n") {
            return false;
        }
        drain_ = std::thread([this] {
            char ignored[256];
            while (fgets(ignored, sizeof ignored, output_) != nullptr) {
            }
        });
        return true;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::thread drain_;
};

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    // Comes before the first driver call and before the node starts, so that both use the fresh
    // folders.
    const auto folder = grafon_bench::makeFolders();
    if (canCalSetBaudrate(kNet, 0) != MCAL_OK) {
        std::fprintf(stderr, "cannot set the bit rate of net %d\n", kNet);
        return 1;
    }
    int code = 0;
    {
        // The inner block destroys the engine first and the node second, both before the folders
        // are removed.
        Node node;
        if (!node.ready()) {
            std::fprintf(stderr, "dictora-test-node did not start\n");
            return 1;
        }
        dictora::ViewerEngine engine;
        engine.setNet(kNet);
        engine.setNode(kNode);
        engine.ShowBitrate();
        for (int run = 0; run < runs; ++run) {
            engine.setIndex(0);
            long indexes = 0;
            const double start = grafon_bench::nowSeconds();
            // The callback's calls are counted to check that the scan was complete, and they are
            // the basis of the rate.
            engine.ScanIndexRange(true, [&](const QString&) { ++indexes; });
            const double seconds = grafon_bench::secondsSince(start);
            int objects = 0;
            for (int row = 0; row < engine.list().rowCount(); ++row) {
                // Counts only the rows marked "Idx" in the sub-index column, so the other rows of
                // an object do not add to the number.
                objects += engine.list().text(row, dictora::kColSub) == QLatin1String("Idx") ? 1 : 0;
            }
            std::printf("full scan %d: %ld indexes in %.3f s, %.0f indexes/s, %d objects listed\n", run + 1, indexes,
                        seconds, double(indexes) / seconds, objects);
            // A full scan is 0x10000 = 65,536 calls, for 0x0000 to 0xFFFF. Any other number makes
            // the exit code 1, but the remaining runs still take place.
            if (indexes != 0x10000) {
                code = 1;
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return code;
}
