#pragma once

#include <cstdint>

// Per-thread message queues in the manner of PostThreadMessage /
// GetMessage / PeekMessage, within one process. As on Windows a thread has
// no queue until it calls PeekMessage, GetMessage or WaitMessage once;
// posting to a thread without a queue fails. A queue goes away with its
// thread.
namespace win {

// This thread's id (the kernel's thread id: non-zero, unique among the
// live threads of the system).
uint32_t GetCurrentThreadId();

constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_USER = 0x0400;

constexpr uint32_t PM_NOREMOVE = 0x0000;
constexpr uint32_t PM_REMOVE = 0x0001;

struct MSG {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;  // pointers travel here, cast to int64_t
};

// Appends a message to the queue of threadId. False when that thread has
// no queue (or has ended) or its queue already holds 10,000 messages.
bool PostThreadMessage(uint32_t threadId, uint32_t message, uint64_t wParam, int64_t lParam);

// Waits for the next message of this thread's queue and takes it; false
// when it is WM_QUIT, so that `while (GetMessage(msg))` ends on it.
bool GetMessage(MSG& msg);

// The next message without waiting: true and msg filled when there is one,
// taken from the queue with PM_REMOVE, left there with PM_NOREMOVE.
bool PeekMessage(MSG& msg, uint32_t removeFlags);

// Waits at most the given time for a message to be in this thread's queue;
// true when one is there (it stays in the queue).
bool WaitMessage(uint32_t milliseconds);

}  // namespace win
