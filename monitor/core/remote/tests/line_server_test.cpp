// The line server with real clients on 127.0.0.1.
#include "remote/gui_call.h"
#include "remote/line_server.h"

#include "testsupport/line_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvek::test::LineClient;
using remote::LineServer;

// Answers "<line>!" and keeps count.
LineServer::Callback echoing(std::atomic<int>& lines)
{
    return [&lines](const std::string& line) {
        ++lines;
        return line + "!";
    };
}

TEST(LineServer, ClientsGetTheirOwnAnswersAndOneBadClientHarmsNoOther)
{
    std::atomic<int> lines{0};
    LineServer server;
    ASSERT_TRUE(server.Start(echoing(lines)));
    EXPECT_TRUE(server.IsRunning());
    // A second start of a running server fails.
    EXPECT_FALSE(server.Start(echoing(lines)));

    constexpr int kClients = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            LineClient client(server.Port());
            for (int i = 0; i < kLines; ++i) {
                const std::string text = "c" + std::to_string(c) + "-" + std::to_string(i);
                // Each line in two segments.
                if (!client.send(text.substr(0, 2)) || !client.send(text.substr(2) + "\r\n") ||
                    client.line() != text + "!")
                    ++wrong;
            }
        });
    }
    {
        // A client killed mid-line and one whose line grows without end.
        LineClient dropped(server.Port());
        ASSERT_TRUE(dropped.send("stat"));
        LineClient flooding(server.Port());
        const std::string block(16 * 1024, 'x');
        for (int i = 0; i < 5; ++i)
            flooding.send(block);
        EXPECT_EQ(flooding.line(), "-1:ERROR:line too long");
        EXPECT_TRUE(flooding.closedByServer());
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lines, kClients * kLines);

    LineClient later(server.Port());
    ASSERT_TRUE(later.send("after\n"));
    EXPECT_EQ(later.line(), "after!");
    EXPECT_TRUE(server.Stop(10s));
}

TEST(LineServer, StopEndsBlockedClientsAndRefusesNewOnes)
{
    std::atomic<int> lines{0};
    LineServer server;
    ASSERT_TRUE(server.Start(echoing(lines)));
    const std::uint16_t port = server.Port();
    LineClient idle(port);
    LineClient active(port);
    ASSERT_TRUE(active.send("one\n"));
    ASSERT_EQ(active.line(), "one!");

    server.StopAccept();
    EXPECT_FALSE(server.IsRunning());
    // Lines after the accept stop are not passed on.
    active.send("two\n");
    EXPECT_FALSE(LineClient(port).connected());

    EXPECT_TRUE(server.Stop(10s));
    EXPECT_EQ(server.ClientCount(), 0);
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_EQ(lines, 1);
}

TEST(LineServer, StartFailsOnABadAddressOrABusyPort)
{
    std::atomic<int> lines{0};
    LineServer bad;
    bad.SetInterface("300.1.2.3");
    EXPECT_FALSE(bad.Start(echoing(lines)));
    EXPECT_FALSE(bad.IsRunning());

    LineServer first;
    ASSERT_TRUE(first.Start(echoing(lines)));
    LineServer second;
    second.SetPort(first.Port());
    EXPECT_FALSE(second.Start(echoing(lines)));
    // Started again after a stop.
    EXPECT_TRUE(first.Stop(10s));
    EXPECT_TRUE(first.Start(echoing(lines)));
}

// A GUI thread of its own: a queue of posted work.
class FakeGuiThread {
public:
    void post(std::function<void()> work)
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ++posts_;
        posted_.notify_all();
    }
    void waitForPosts(int count)
    {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return posts_ >= count; });
    }
    // Waits for one posted function and runs it.
    void runOne()
    {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return !queue_.empty(); });
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    int posts_ = 0;
};

TEST(GuiCallGate, WaitersAreReleasedWhenTheGuiThreadClosesTheGate)
{
    FakeGuiThread gui;
    remote::GuiCallGate gate([&gui](std::function<void()> work) { gui.post(std::move(work)); });
    std::optional<int> first;
    std::thread caller([&] { first = gate.Call([] { return 7; }); });
    gui.runOne();
    caller.join();
    EXPECT_EQ(first, 7);

    // A call whose work the GUI thread has not taken yet when it closes
    // the gate (for the exit): the caller returns, the work never runs.
    std::atomic<bool> ran{false};
    std::optional<int> second = 0;
    std::thread waiting([&] {
        second = gate.Call([&ran] {
            ran = true;
            return 1;
        });
    });
    gui.waitForPosts(2);
    gate.Close();
    waiting.join();
    EXPECT_FALSE(second.has_value());
    gui.runOne();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(gate.Call([] { return 2; }).has_value());
}

}  // namespace
