/*
 * Maps Win32 priority classes and thread levels to Linux nice values and SCHED_IDLE. The class and
 * the levels set per thread live in one mutex-guarded state: the setters store there first and
 * then apply class and level together, while the getters read the stored values and do not ask the
 * kernel.
 */
#include "win/priority.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unordered_map>

namespace win {
namespace {

struct Priorities {
    std::mutex mutex;
    uint32_t priorityClass = NORMAL_PRIORITY_CLASS;
    std::unordered_map<uint32_t, int> levels;  // threads left out are at normal
};

// Never destroyed: threads may still change priorities while statics go away.
Priorities& priorities()
{
    static auto* instance = new Priorities;
    return *instance;
}

// Also serves as the validity test for a class: nullopt means the value is none.
std::optional<int> classNice(uint32_t priorityClass)
{
    switch (priorityClass) {
    case IDLE_PRIORITY_CLASS:
        return 15;
    case BELOW_NORMAL_PRIORITY_CLASS:
        return 5;
    case NORMAL_PRIORITY_CLASS:
        return 0;
    case ABOVE_NORMAL_PRIORITY_CLASS:
        return -5;
    case HIGH_PRIORITY_CLASS:
        return -10;
    case REALTIME_PRIORITY_CLASS:
        return -15;
    default:
        return std::nullopt;
    }
}

bool isLevel(int level)
{
    return level == THREAD_PRIORITY_IDLE || level == THREAD_PRIORITY_TIME_CRITICAL ||
           (level >= THREAD_PRIORITY_LOWEST && level <= THREAD_PRIORITY_HIGHEST);
}

bool isOwnThread(uint32_t threadId)
{
    // /proc/self/task has one entry per live thread of this process, so ended threads fail the
    // test as well as foreign ones.
    std::error_code error;
    return threadId != 0 && std::filesystem::exists("/proc/self/task/" + std::to_string(threadId), error);
}

// Failures are ignored on purpose: what a user may not raise stays as it is.
void apply(uint32_t threadId, uint32_t priorityClass, int level)
{
    const auto tid = pid_t(threadId);
    const sched_param parameters{};
    if (level == THREAD_PRIORITY_IDLE) {
        sched_setscheduler(tid, SCHED_IDLE, &parameters);
        return;
    }
    // Linux ignores the nice value under SCHED_IDLE, so a thread leaving the idle level needs its
    // normal policy back first.
    if (sched_getscheduler(tid) == SCHED_IDLE)
        sched_setscheduler(tid, SCHED_OTHER, &parameters);
    // One level is worth two nice steps: HIGH_PRIORITY_CLASS with THREAD_PRIORITY_HIGHEST gives
    // -10 - 4 = -14. Results run from -19 to 19, within the nice range. The class must be a valid
    // one, as its nice value is read unchecked.
    const int nice = level == THREAD_PRIORITY_TIME_CRITICAL ? -20 : *classNice(priorityClass) - 2 * level;
    // On Linux a thread id given with PRIO_PROCESS changes that thread alone.
    setpriority(PRIO_PROCESS, id_t(tid), nice);
}

// Forgets threads that have ended, so a reused thread id starts at normal.
void forgetEndedThreads(Priorities& state)
{
    std::erase_if(state.levels, [](const auto& entry) { return !isOwnThread(entry.first); });
}

int levelOf(const Priorities& state, uint32_t threadId)
{
    const auto found = state.levels.find(threadId);
    return found == state.levels.end() ? THREAD_PRIORITY_NORMAL : found->second;
}

}  // namespace

bool SetPriorityClass(uint32_t priorityClass)
{
    if (!classNice(priorityClass))
        return false;
    auto& state = priorities();
    std::lock_guard lock(state.mutex);
    state.priorityClass = priorityClass;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const auto threadId = uint32_t(std::stoul(task.path().filename().string()));
        // Each thread keeps its own level across a class change: one at
        // THREAD_PRIORITY_BELOW_NORMAL goes to -10 + 2 = -8 under HIGH_PRIORITY_CLASS.
        apply(threadId, priorityClass, levelOf(state, threadId));
    }
    return true;
}

uint32_t GetPriorityClass()
{
    auto& state = priorities();
    std::lock_guard lock(state.mutex);
    return state.priorityClass;
}

bool SetThreadPriority(uint32_t threadId, int priority)
{
    if (!isLevel(priority) || !isOwnThread(threadId))
        return false;
    auto& state = priorities();
    std::lock_guard lock(state.mutex);
    forgetEndedThreads(state);
    state.levels[threadId] = priority;
    apply(threadId, state.priorityClass, priority);
    return true;
}

int GetThreadPriority(uint32_t threadId)
{
    if (!isOwnThread(threadId))
        return THREAD_PRIORITY_ERROR_RETURN;
    auto& state = priorities();
    std::lock_guard lock(state.mutex);
    return levelOf(state, threadId);
}

}  // namespace win
