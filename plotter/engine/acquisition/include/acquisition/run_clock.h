#pragma once

// The process-wide run clock: seconds of the local date and time at the
// last restart (day of the year × 86400 + time of day, 1 January 00:00
// giving 86400.0) plus the time elapsed since. The GUI thread restarts it;
// acquisition threads read it without a lock.
void restartRunClock();
double elapsedRunSeconds();
