/*
 * Starts threads through the library and has each one report what it sees of itself: id, name,
 * stack size and argument. The report travels back through the promise in a Probe, so the starting
 * thread can compare it with what it asked for. The threads are not joined, which is why the
 * probes are kept for the rest of the process.
 */
#include "qorm/qorm.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <string>
#include <thread>

namespace {

struct ThreadReport {
    std::thread::id id;
    std::string name;
    size_t stackSize = 0;
    void* argument = nullptr;
};

struct Probe {
    std::promise<ThreadReport> report;
};

void probeThread(void* argument)
{
    // Use a good part of the smallest stack a caller asks for (64 KiB).
    volatile char scratch[48 * 1024];
    std::memset(const_cast<char*>(scratch), 1, sizeof scratch);

    ThreadReport report;
    report.id = std::this_thread::get_id();
    report.argument = argument;
    // Linux limits a thread name to 15 characters and a zero, hence 16 bytes.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    report.name = name;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &report.stackSize);
        pthread_attr_destroy(&attr);
    }
    // This comes last because it releases the waiting test, which needs the finished report.
    static_cast<Probe*>(argument)->report.set_value(report);
}

ThreadReport runProbe(const QormThreadAttr* attributes)
{
    // Detached threads may still be leaving set_value when get() returns:
    // the probes outlive every test.
    static std::deque<Probe> probes;
    // A deque leaves its elements in place when it grows at the end, so pointers held by running
    // threads stay valid.
    Probe& probe = probes.emplace_back();
    auto future = probe.report.get_future();
    QormThread thread;
    EXPECT_EQ(qormThreadCreate(&thread, attributes, probeThread, &probe), 0);
    ThreadReport report = future.get();
    EXPECT_EQ(report.argument, &probe);
    return report;
}

TEST(QormThread, RunsTheFunctionWithItsArgumentNameAndStack)
{
    struct Case {
        QormThreadAttr attributes;
        const char* expectedName;
        size_t minimumStack;
    };
    // The last name is too long and must arrive cut to 15 characters, as "a name longer t".
    const Case cases[] = {
        {{9, 0, 65536, "rxThrd"}, "rxThrd", 65536},
        {{15, 0, QORM_STACK_DEFAULT, "NODIX"}, "NODIX", 65536},
        {{31, 0, QORM_STACK_DEFAULT, "CAN DEAMON RX"}, "CAN DEAMON RX", 65536},
        {{15, 0, 4 * 1024 * 1024, "a name longer than fifteen"}, "a name longer t", 4 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedName);
        ThreadReport report = runProbe(&c.attributes);
        EXPECT_NE(report.id, std::this_thread::get_id());
        EXPECT_EQ(report.name, c.expectedName);
        EXPECT_GE(report.stackSize, c.minimumStack);
    }
}

TEST(QormThread, NullAttributesGiveTheDefaults)
{
    ThreadReport report = runProbe(nullptr);
    EXPECT_NE(report.id, std::this_thread::get_id());
    EXPECT_GT(report.stackSize, 0u);
}

TEST(QormThread, MissingFunctionFailsWithTheReason)
{
    QormThread thread;
    // Clearing errno first keeps a value left by an earlier call from satisfying the check.
    errno = 0;
    EXPECT_EQ(qormThreadCreate(&thread, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(qormThreadCreate(nullptr, nullptr, probeThread, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
