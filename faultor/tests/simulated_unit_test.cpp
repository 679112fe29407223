// Two faultor engines in two processes on a net of the simulated board:
// one unit each, injections seen by both, and a unit that stops when its
// tool quits.

#include "engine_session.h"
#include "simulated_net.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kNet = kSimulatedNet;

size_t countEvents(const std::vector<std::string>& lines, const std::string& kind)
{
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(kind) != std::string::npos; }));
}

// Polls until the status text reads `text` (the unit runs on its own).
bool waitForStatus(EngineSession& engine, const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        engine.run("poll");
        if (engine.field(19) == text)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Polls until the list holds `count` injections: they reach each handle
// of the net on their own time.
size_t waitForInjections(EngineSession& engine, size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t seen = 0;
    while (std::chrono::steady_clock::now() < end) {
        engine.run("poll");
        seen = countEvents(engine.events(), "EVX");
        if (seen >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
}

void openUnit(EngineSession& engine)
{
    ASSERT_TRUE(engine.run("control 104 2"));  // 500 kBit/s, so that events travel
    ASSERT_TRUE(engine.run("net " + std::to_string(kNet)));
    ASSERT_TRUE(engine.run("control 103"));
    ASSERT_EQ(engine.field(1), std::to_string(kNet));
    ASSERT_EQ(engine.field(5), "500kBit/s");
    ASSERT_EQ(engine.field(19), "OFF (use Start, may need reconfiguration)");
    ASSERT_EQ(engine.field(18), "grey");
}

TEST(SimulatedUnit, TwoToolsConfigureStartTriggerAndQuit)
{
    registerSimulatedNet();
    EngineSession first(orvek::test::makeScratchFolder("first"));
    EngineSession second(orvek::test::makeScratchFolder("second"));
    openUnit(first);
    openUnit(second);
    EXPECT_EQ(second.field(9), "2 / 4");
    EXPECT_NE(first.field(7), second.field(7)) << "a unit each";

    // Every trigger mode configures.
    for (int mode = 108; mode <= 113; ++mode) {
        first.run("control " + std::to_string(mode) + " 1");
        first.run("control 105");
        EXPECT_EQ(first.run("get 105").value_or(std::vector<std::string>{""}).front(), "Configure") << mode;
    }

    // Manual: armed, fired by hand, finished.
    first.run("control 112 1");
    first.run("control 105");
    first.run("control 106");
    ASSERT_TRUE(waitForStatus(first, "WAIT_TRIGGER"));
    EXPECT_EQ(first.field(18), "green");
    first.run("control 107");
    ASSERT_TRUE(waitForStatus(first, "FINISHED (use Stop)"));
    EXPECT_EQ(first.field(18), "blue");
    EXPECT_EQ(first.field(11), "1");
    EXPECT_EQ(waitForInjections(first, 1), 1u);
    EXPECT_EQ(waitForInjections(second, 1), 1u) << "the other tool on the net sees the injection";

    // Timestamp, 200 ms after Start.
    first.run("control 106");  // stop
    first.run("control 110 1");
    first.run("control 116 0");
    first.run("control 119 +200ms");
    first.run("control 105");
    first.run("control 106");
    ASSERT_TRUE(waitForStatus(first, "FINISHED (use Stop)"));
    EXPECT_EQ(waitForInjections(first, 2), 2u);
    EXPECT_EQ(waitForInjections(second, 2), 2u);
    EXPECT_EQ(first.field(16), "16") << "transmit error counter";

    // Quitting while armed leaves no unit behind.
    first.run("control 106");
    first.run("control 112 1");
    first.run("control 105");
    first.run("control 106");
    ASSERT_TRUE(waitForStatus(first, "WAIT_TRIGGER"));
    EXPECT_EQ(first.quit(), 0);
    second.run("poll");
    EXPECT_EQ(second.field(9), "1 / 4");
    EXPECT_EQ(first.errors().find("error (ret"), std::string::npos) << first.errors();
    EXPECT_EQ(second.errors().find("error (ret"), std::string::npos) << second.errors();
}

}  // namespace
