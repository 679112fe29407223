#pragma once

#include <cstdint>

// Periodic and one-shot timers in the manner of timeSetEvent: each timer
// runs its callback on a time-critical thread of its own (as far as the
// user may raise it), paced on the monotonic clock to the millisecond. A periodic timer that falls behind catches up on the
// ticks it missed, unless it is more than a second behind.
namespace win {

using LPTIMECALLBACK = void (*)(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                                uintptr_t reserved2);

constexpr uint32_t TIME_ONESHOT = 0x0000;
constexpr uint32_t TIME_PERIODIC = 0x0001;
constexpr uint32_t TIMERR_NOERROR = 0;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;

// Starts a timer of delay milliseconds (at least 1); returns its id, 0 on failure.
uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, LPTIMECALLBACK callback, uintptr_t user, uint32_t flags);
// Stops a timer; once it returns, the callback no longer runs (unless it
// is called from the callback itself).
uint32_t timeKillEvent(uint32_t timerId);

}  // namespace win
