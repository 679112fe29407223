/*
 * Checks that priority levels and classes read back as they were set even if the system refuses to
 * apply them, while unknown values and foreign threads are rejected.
 */
#include "win/priority.h"
#include "win/thread_message.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <thread>

// Runs on a thread of its own, so the test process keeps its priority.
TEST(Priority, ThreadLevelsAreBestEffort)
{
    std::thread([] {
        const uint32_t self = win::GetCurrentThreadId();
        EXPECT_EQ(win::GetThreadPriority(self), win::THREAD_PRIORITY_NORMAL);

        // A failed ASSERT leaves only this lambda, so the join below still completes.
        ASSERT_TRUE(win::SetThreadPriority(self, win::THREAD_PRIORITY_LOWEST));
        // On Linux a thread id selects that thread's own nice value, where a higher number means a
        // lower priority.
        EXPECT_GE(getpriority(PRIO_PROCESS, id_t(self)), 4) << "lowering is always allowed";

        ASSERT_TRUE(win::SetThreadPriority(self, win::THREAD_PRIORITY_IDLE));
        EXPECT_EQ(sched_getscheduler(pid_t(self)), SCHED_IDLE);

        EXPECT_TRUE(win::SetThreadPriority(self, win::THREAD_PRIORITY_TIME_CRITICAL)) << "a refused raise is no error";
        // Reads back the requested level, whether or not the raise took effect.
        EXPECT_EQ(win::GetThreadPriority(self), win::THREAD_PRIORITY_TIME_CRITICAL);

        EXPECT_FALSE(win::SetThreadPriority(self, 7));
        EXPECT_FALSE(win::SetThreadPriority(1, win::THREAD_PRIORITY_NORMAL)) << "not a thread of this process";
        EXPECT_EQ(win::GetThreadPriority(1), win::THREAD_PRIORITY_ERROR_RETURN);
    }).join();
}

TEST(Priority, ClassesAreBestEffort)
{
    EXPECT_EQ(win::GetPriorityClass(), win::NORMAL_PRIORITY_CLASS);
    EXPECT_FALSE(win::SetPriorityClass(0x1234));
    EXPECT_TRUE(win::SetPriorityClass(win::HIGH_PRIORITY_CLASS)) << "a refused raise is no error";
    EXPECT_EQ(win::GetPriorityClass(), win::HIGH_PRIORITY_CLASS);
    // The class applies to the whole process, so it is put back for the tests that follow.
    EXPECT_TRUE(win::SetPriorityClass(win::NORMAL_PRIORITY_CLASS));
}
