#ifndef QORM_QORM_H
#define QORM_QORM_H

// libqorm: the portability library of the suite's add-on libraries and the
// gateway plug-in. Threads, recursive mutexes, condition variables, timers,
// a nanosecond sleep and a monotonic nanosecond clock.
//
// Mutexes, conditions and threads live in the caller's own records and are
// passed by pointer; timers are small integer identifiers. Calls that fail
// return -1 and leave the reason in errno. A C interface: it compiles as
// C11 and as C++.

#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert
#include <stdalign.h>  // alignas
#endif

#define QORM_API __attribute__((visibility("default")))

// Version reported in the first 16-bit field of the information record.
#define QORM_VERSION ((uint16_t)0x1601)
#define QORM_INFO_SIZE 80

// Stack size that asks for the library's default stack.
#define QORM_STACK_DEFAULT ((uint32_t)0x80000000u)

// Priority that a thread gets when the caller has no preference; higher
// values ask for more, lower ones change nothing.
#define QORM_PRIORITY_NORMAL ((int32_t)15)

typedef struct QormInfo {
    uint16_t version;
    uint8_t reserved[78];
} QormInfo;
static_assert(sizeof(QormInfo) == QORM_INFO_SIZE, "record layout");

// Opaque storage; the library keeps its state inside.
typedef struct QormMutex {
    alignas(16) unsigned char storage[64];
} QormMutex;
typedef struct QormCond {
    alignas(16) unsigned char storage[64];
} QormCond;
typedef struct QormThread {
    alignas(16) unsigned char storage[16];
} QormThread;

// Read during qormThreadCreate only.
typedef struct QormThreadAttr {
    int32_t priority;
    int32_t reserved;  // 0
    uint32_t stackSize;  // bytes, or QORM_STACK_DEFAULT
    const char* name;  // may be null; the system keeps 15 characters
} QormThreadAttr;

// Both times are relative to the qormTimerSet call, in nanoseconds.
typedef struct QormTimerSpec {
    uint64_t firstExpiry;  // 0 together with reloadInterval 0 disarms
    uint64_t reloadInterval;  // 0: the timer fires once
} QormTimerSpec;
static_assert(sizeof(QormTimerSpec) == 16, "record layout");

typedef int32_t QormTimer;
#define QORM_NO_TIMER ((QormTimer)-1)

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*QormThreadFunction)(void* argument);
typedef void (*QormTimerCallback)(QormTimer timer, void* argument);

// Fills up to `size` bytes of the information record; returns the bytes
// filled (80 for a large enough buffer), or -1.
QORM_API int32_t qormInfo(void* buffer, int32_t size);

// Recursive mutex: the owner may lock again; each lock needs its unlock.
QORM_API int32_t qormMutexInit(QormMutex* mutex);
QORM_API int32_t qormMutexLock(QormMutex* mutex);
QORM_API int32_t qormMutexUnlock(QormMutex* mutex);
QORM_API int32_t qormMutexDestroy(QormMutex* mutex);

// qormCondWait releases the mutex completely (whatever its lock depth)
// while it waits and takes it back to the same depth before returning.
// Wake-ups may be spurious: callers re-test their condition.
QORM_API int32_t qormCondInit(QormCond* condition);
QORM_API int32_t qormCondDestroy(QormCond* condition);
QORM_API int32_t qormCondWait(QormCond* condition, QormMutex* mutex);
QORM_API int32_t qormCondSignal(QormCond* condition);

// Starts function(argument) on a new detached thread. Returns 0, or -1 with
// errno telling why. `attributes` may be null for the defaults.
QORM_API int32_t qormThreadCreate(QormThread* thread, const QormThreadAttr* attributes, QormThreadFunction function,
                                  void* argument);

// Timer callbacks run one at a time on a thread of the library.
// qormTimerCreate returns the new timer or QORM_NO_TIMER.
QORM_API QormTimer qormTimerCreate(QormTimerCallback callback, void* argument);

// flags must be 0 (times relative to now); `previous`, when given, receives
// the time left until the next expiry and the interval in force before.
QORM_API int32_t qormTimerSet(QormTimer timer, int32_t flags, const QormTimerSpec* timing, QormTimerSpec* previous);

// After qormTimerDelete returns, the callback is never started again and a
// callback already running on the timer thread has returned. Two cases do not
// wait for a running callback, as waiting could never end: a callback that
// deletes its own timer, and a callback blocked in qormMutexLock on a mutex
// that the deleting thread holds; that callback proceeds once the mutex is
// released, so it must check under that mutex whether its object still lives.
QORM_API int32_t qormTimerDelete(QormTimer timer);

// Returns after at least *nanoseconds.
QORM_API int32_t qormSleep(const uint64_t* nanoseconds);

// Monotonic clock (CLOCK_MONOTONIC) in nanoseconds.
QORM_API int32_t qormTimeGet(uint64_t* nanoseconds);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // QORM_QORM_H
