#pragma once

#include "mutex_state.h"

namespace qorm {

// Hooks between the mutexes and the timer service: a timer callback that has
// to wait for a mutex says so, so that qormTimerDelete can see when waiting
// for that callback would wait for itself.
bool onTimerThread();
void timerThreadWaitsFor(const MutexState* mutex);

}  // namespace qorm
