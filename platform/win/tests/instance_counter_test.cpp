/*
 * Tests a counter that objects and processes share by name: a new holder learns how many came
 * before it, and numbering restarts at zero once no holder lives. The helper process provides
 * holders that end without running destructors.
 */
#include "win/instance_counter.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

namespace {

using win::InstanceCounter;

// A second process that holds the counter until it is killed.
class Holder {
public:
    explicit Holder(const std::string& name)
        : output_(orvek::test::makeScratchFolder("holder") / "out"),
          child_(orvek::test::binPath("win_probe").string(), {"hold", name}, output_.string())
    { }

    std::string number()
    {
        // The child starts on its own time, so its output file is polled: 1000 tries 10 ms apart,
        // about ten seconds. A missing or empty file just leads to the next try.
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(output_);
            std::string line;
            if (std::getline(in, line))
                return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "no answer";
    }

    void kill() { child_.kill(); }

private:
    // Must stand before child_, whose initialiser uses it, since members are built in declaration
    // order.
    std::filesystem::path output_;
    orvek::test::ChildProcess child_;
};

TEST(InstanceCounter, CountsLiveHoldersAndRestartsAtZero)
{
    auto first = std::make_unique<InstanceCounter>("count");
    auto second = std::make_unique<InstanceCounter>("count");
    EXPECT_EQ(first->previousCount(), 0u);
    EXPECT_EQ(second->previousCount(), 1u);
    EXPECT_EQ(InstanceCounter("other").previousCount(), 0u) << "names are independent";
    first.reset();
    second.reset();
    EXPECT_EQ(InstanceCounter("count").previousCount(), 0u);
}

// Like a semaphore that every instance releases once: the count goes on
// from the last number given while any instance runs.
TEST(InstanceCounter, GrowsWhileAnyHolderLives)
{
    InstanceCounter first("grow");
    EXPECT_EQ(InstanceCounter("grow").previousCount(), 1u);
    // The temporary in the line above is already gone, yet its number 1 is not given again because
    // first still lives.
    EXPECT_EQ(InstanceCounter("grow").previousCount(), 2u);
}

TEST(InstanceCounter, AKilledProcessCountsAsEnded)
{
    {
        Holder child("killed");
        ASSERT_EQ(child.number(), "0");
        auto own = std::make_unique<InstanceCounter>("killed");
        EXPECT_EQ(own->previousCount(), 1u);
        child.kill();
        // The child died first, so this releases the last holder and the next count starts at 0.
        own.reset();
        EXPECT_EQ(InstanceCounter("killed").previousCount(), 0u);
    }
    // Now the object in this process outlives the child, so the numbers run on 0, 1, 2 across the
    // kill.
    auto own = std::make_unique<InstanceCounter>("killed");
    ASSERT_EQ(own->previousCount(), 0u);
    Holder child("killed");
    EXPECT_EQ(child.number(), "1");
    child.kill();
    EXPECT_EQ(InstanceCounter("killed").previousCount(), 2u);
    own.reset();
    EXPECT_EQ(InstanceCounter("killed").previousCount(), 0u);
}

}  // namespace
