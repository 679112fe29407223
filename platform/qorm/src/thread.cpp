#include "qorm/qorm.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace {

// Instrumented builds and ordinary C++ code need more than the 64 KiB some
// callers ask for; a bigger stack than asked costs only address space.
constexpr size_t kMinimumStack = 256 * 1024;

// Callers use Windows-like priorities: normal at QORM_PRIORITY_NORMAL, up to
// 31. A thread above normal asks the kernel for a lower nice value; a
// refusal (no privilege) is no error. Lower priorities keep the default, so
// a library thread is never starved behind the application.
int niceValueFor(int32_t priority)
{
    return -std::clamp(priority - QORM_PRIORITY_NORMAL, 0, 20);
}

struct StartRecord {
    QormThreadFunction function;
    void* argument;
    int32_t priority;
    std::string name;
};

void* threadMain(void* raw)
{
    std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(raw));
    if (!start->name.empty())
        pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    if (int nice = niceValueFor(start->priority); nice != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
    QormThreadFunction function = start->function;
    void* argument = start->argument;
    start.reset();
    function(argument);
    return nullptr;
}

size_t stackSizeFor(uint32_t requested)
{
    if (requested == QORM_STACK_DEFAULT || requested == 0)
        return 0;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = std::max<size_t>(requested, kMinimumStack);
    return (size + page - 1) / page * page;
}

int startDetached(pthread_t* id, size_t stackSize, StartRecord* start)
{
    pthread_attr_t attr;
    if (int error = pthread_attr_init(&attr); error != 0)
        return error;
    int error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (error == 0 && stackSize != 0)
        error = pthread_attr_setstacksize(&attr, stackSize);
    if (error == 0)
        error = pthread_create(id, &attr, threadMain, start);
    pthread_attr_destroy(&attr);
    return error;
}

}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(QormThread));

extern "C" int32_t qormThreadCreate(QormThread* thread, const QormThreadAttr* attributes, QormThreadFunction function,
                                    void* argument)
{
    if (!thread || !function) {
        errno = EINVAL;
        return -1;
    }
    const QormThreadAttr defaults{QORM_PRIORITY_NORMAL, 0, QORM_STACK_DEFAULT, nullptr};
    const QormThreadAttr& attr = attributes ? *attributes : defaults;
    auto* start = new (std::nothrow) StartRecord{function, argument, attr.priority, attr.name ? attr.name : ""};
    if (!start) {
        errno = ENOMEM;
        return -1;
    }
    auto* id = new (thread->storage) pthread_t;
    if (int error = startDetached(id, stackSizeFor(attr.stackSize), start); error != 0) {
        delete start;
        errno = error;
        return -1;
    }
    return 0;
}
