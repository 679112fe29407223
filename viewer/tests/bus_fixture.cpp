/*
 * Lets tests run real programs against a node on a virtual net and look at the outcome from
 * outside. The node runs as a child process and writes to a scratch file, which is read again both
 * to detect its start and to collect its later lines. BusListener records the raw frames on the
 * net, and runEngine splits the engine's output into fields.
 */
#include "bus_fixture.h"

#include "obexa/obexa.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <chrono>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace dictora::test {

void setUpBus()
{
    // A static local is initialised once, so later calls do nothing, even after a failed first
    // attempt.
    static const bool done = [] {
        EXPECT_EQ(canCalSetBaudrate(kNet, 2), MCAL_OK);
        return true;
    }();
    (void)done;
}

// Blocks until the node's first output line is "ready", so a test can address the node as soon as
// the object exists.
NodeProcess::NodeProcess(int node, const std::vector<std::string>& options)
    : output_(orvek::test::makeScratchFolder("node") / "out.txt")
{
    std::vector<std::string> args{std::to_string(kNet), std::to_string(node)};
    args.insert(args.end(), options.begin(), options.end());
    process_ = std::make_unique<orvek::test::ChildProcess>(orvek::test::binPath("dictora-test-node").string(), args,
                                                           output_.string());
    const auto deadline = std::chrono::steady_clock::now() + orvek::test::kPatience;
    for (;;) {
        // Opened anew in each round to see what has been written since. A line caught half written
        // does not match and is read again.
        std::ifstream file(output_);
        std::string first;
        if (std::getline(file, first) && first == "ready") {
            return;
        }
        if (std::chrono::steady_clock::now() > deadline || !process_->running()) {
            // Records a failure without throwing, so the object still exists and the test goes on
            // without a working node.
            ADD_FAILURE() << "test node " << node << " did not start";
            return;
        }
        std::this_thread::sleep_for(5ms);
    }
}

std::vector<std::string> NodeProcess::lines() const
{
    std::ifstream file(output_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line != "ready") {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> NodeProcess::linesOnceThere(size_t count) const
{
    std::vector<std::string> found;
    orvek::test::waitUntil([&] {
        // Keeps the last look outside the lambda. After a timeout it may hold fewer than count
        // lines, so callers must check the size.
        found = lines();
        return found.size() >= count;
    });
    return found;
}

BusListener::BusListener()
{
    EXPECT_EQ(canOpen(kNet, 0, 1, 4096, 1000, 50, &handle_), VYLAN_SUCCESS);
    // Starting at 0, 0x800 identifiers reach up to 0x7FF, the highest with 11 bits.
    int32_t count = 0x800;
    EXPECT_EQ(canIdRegionAdd(handle_, 0, &count), VYLAN_SUCCESS);
}

BusListener::~BusListener()
{
    canClose(handle_);
}

std::vector<CMSG> BusListener::frames(int quietMs)
{
    std::vector<CMSG> received;
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(quietMs)) {
        CMSG frame{};
        // Set again for each read because the call can change it; success with a count of 0 is not
        // a frame.
        int32_t one = 1;
        if (canRead(handle_, &frame, &one, nullptr) == VYLAN_SUCCESS && one == 1) {
            received.push_back(frame);
            // Each frame restarts the wait: with 300 ms, frames at 0 and 250 ms end the call at
            // about 550 ms. Constant traffic would keep it running.
            quietSince = std::chrono::steady_clock::now();
        }
    }
    return received;
}

std::vector<QStringList> EngineRun::linesOf(const QString& kind) const
{
    std::vector<QStringList> found;
    for (const QStringList& line : lines) {
        if (!line.isEmpty() && line.front() == kind) {
            found.push_back(line.mid(1));
        }
    }
    return found;
}

EngineRun runEngine(const std::vector<std::string>& args)
{
    const orvek::test::RunResult run = orvek::test::runProgram(orvek::test::binPath("dictora-engine").string(), args);
    EngineRun result{run.exitCode, {}, run.err};
    // Blank lines are dropped, including the one behind the final line break. Empty fields between
    // TABs stay, so field positions hold.
    for (const QString& line : QString::fromLocal8Bit(QByteArray::fromStdString(run.out)).split(QLatin1Char('\n'))) {
        if (!line.isEmpty()) {
            result.lines.push_back(line.split(QLatin1Char('\t')));
        }
    }
    return result;
}

}  // namespace dictora::test
