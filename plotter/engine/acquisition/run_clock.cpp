/*
 * Gives the run time as the local time of the last restart plus the steady time elapsed since, so
 * later changes of the system clock do not disturb it; before any restart the origin is 0.
 */
#include "acquisition/run_clock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<double> origin{0.0};
std::atomic<Clock::rep> startTicks{Clock::now().time_since_epoch().count()};

// Days count from 1: 2 January, 00:00:10 gives 2 * 86400 + 10 = 172810.
double localClockOrigin()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return now.date().dayOfYear() * 86400.0 + t.hour() * 3600.0 + t.minute() * 60.0 + t.second() + t.msec() / 1000.0;
}

}  // namespace

void restartRunClock()
{
    startTicks = Clock::now().time_since_epoch().count();
    origin = localClockOrigin();
}

double elapsedRunSeconds()
{
    const Clock::duration elapsed = Clock::now().time_since_epoch() - Clock::duration(startTicks.load());
    return origin.load() + std::chrono::duration<double>(elapsed).count();
}
