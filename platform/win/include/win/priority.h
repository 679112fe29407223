#pragma once

#include <cstdint>

// Best-effort process and thread priorities in the manner of
// SetPriorityClass / SetThreadPriority. A class gives the process's threads
// a base nice value and a thread level moves its thread from there; the
// idle level runs the thread under SCHED_IDLE. Raising a priority needs a
// right that a user may lack: a refused raise still reports success and
// leaves the priority as it was. The Get functions give what was last set.
namespace win {

constexpr uint32_t IDLE_PRIORITY_CLASS = 0x00000040;
constexpr uint32_t BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
constexpr uint32_t NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr uint32_t ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;
constexpr uint32_t HIGH_PRIORITY_CLASS = 0x00000080;
constexpr uint32_t REALTIME_PRIORITY_CLASS = 0x00000100;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The class of this process, applied to every thread it has; false for a
// value that is no class.
bool SetPriorityClass(uint32_t priorityClass);
uint32_t GetPriorityClass();  // NORMAL_PRIORITY_CLASS until set

// threadId is a GetCurrentThreadId() of a thread of this process (see
// "win/thread_message.h"); false for another thread or a value that is no
// level.
bool SetThreadPriority(uint32_t threadId, int priority);
int GetThreadPriority(uint32_t threadId);  // THREAD_PRIORITY_ERROR_RETURN for another thread

}  // namespace win
