/*
 * Exercises the recursive mutex and the condition variable between two threads. The fixture gives
 * its tests a fresh pair and expects both to be destroyable afterwards, so the tests balance their
 * locks and join their threads before they end.
 */
#include "qorm/qorm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

class QormMutexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qormMutexInit(&mutex), 0);
        ASSERT_EQ(qormCondInit(&condition), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(qormCondDestroy(&condition), 0);
        EXPECT_EQ(qormMutexDestroy(&mutex), 0);
    }

    QormMutex mutex;
    QormCond condition;
};

TEST_F(QormMutexTest, OwnerLocksAgainAndOthersWaitForTheLastUnlock)
{
    ASSERT_EQ(qormMutexLock(&mutex), 0);
    ASSERT_EQ(qormMutexLock(&mutex), 0);

    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        qormMutexLock(&mutex);
        otherHasIt = true;
        qormMutexUnlock(&mutex);
    });

    EXPECT_EQ(qormMutexUnlock(&mutex), 0);
    // The pause gives the other thread time to take the mutex too early. If that thread starts
    // late, the check below still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHasIt) << "one unlock of two released the mutex";
    EXPECT_EQ(qormMutexUnlock(&mutex), 0);
    other.join();
    EXPECT_TRUE(otherHasIt);
}

TEST_F(QormMutexTest, OnlyTheOwnerMayUnlock)
{
    EXPECT_EQ(qormMutexUnlock(&mutex), -1);
    ASSERT_EQ(qormMutexLock(&mutex), 0);
    int result = 0;
    int error = 0;
    std::thread([&] {
        result = qormMutexUnlock(&mutex);
        // errno belongs to the calling thread, so it has to be copied before that thread ends.
        error = errno;
    }).join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, EPERM);
    EXPECT_EQ(qormMutexUnlock(&mutex), 0);
}

TEST_F(QormMutexTest, ConditionWaitReleasesEveryLevelAndRestoresThem)
{
    bool ready = false;
    std::thread waiter([&] {
        qormMutexLock(&mutex);
        qormMutexLock(&mutex);
        // The loop on ready covers wake-ups without the flag and a signal sent before the wait
        // began.
        while (!ready)
            qormCondWait(&condition, &mutex);
        EXPECT_EQ(qormMutexUnlock(&mutex), 0);
        EXPECT_EQ(qormMutexUnlock(&mutex), 0);
        // A third unlock must fail, which shows that the wait restored exactly two levels.
        EXPECT_EQ(qormMutexUnlock(&mutex), -1);
    });
    // The waiter holds two levels; the signaller still gets in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    qormMutexLock(&mutex);
    ready = true;
    qormCondSignal(&condition);
    qormMutexUnlock(&mutex);
    waiter.join();
}

TEST_F(QormMutexTest, SignalHandsEveryItemToTheWaiter)
{
    constexpr int kItems = 20000;
    int queued = 0;
    int consumed = 0;
    std::thread consumer([&] {
        qormMutexLock(&mutex);
        while (consumed < kItems) {
            // Several items may be queued before the consumer runs, so it takes them all at once
            // and waits only while queued is 0. A wake-up lost after the last item would leave the
            // join hanging.
            while (queued == 0)
                qormCondWait(&condition, &mutex);
            consumed += queued;
            queued = 0;
        }
        qormMutexUnlock(&mutex);
    });
    for (int i = 0; i < kItems; ++i) {
        qormMutexLock(&mutex);
        ++queued;
        qormCondSignal(&condition);
        qormMutexUnlock(&mutex);
    }
    consumer.join();
    EXPECT_EQ(consumed, kItems);
}

TEST(QormMutex, NullArgumentsAreRefused)
{
    EXPECT_EQ(qormMutexInit(nullptr), -1);
    EXPECT_EQ(qormMutexLock(nullptr), -1);
    EXPECT_EQ(qormCondInit(nullptr), -1);
    EXPECT_EQ(qormCondSignal(nullptr), -1);
}

}  // namespace
