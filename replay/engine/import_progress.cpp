/*
 * Turns read positions into sparse progress calls: the constructor picks a step, the inline at()
 * enters check() once per step reached, and finish() reports the end.
 */
#include "import_progress.h"

#include <fstream>

#include <unistd.h>

namespace replay {

std::uint64_t workingSetMb()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t total = 0;
    std::uint64_t resident = 0;
    statm >> total >> resident;
    // The multiplication binds before the shift, so resident pages become bytes, then MB; an
    // unreadable statm gives 0.
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) >> 20;
}

ImportProgress::ImportProgress(std::uint64_t fileSize, int quietMs, const ImportCallbacks& callbacks,
                               std::vector<ImportMessage>& messages)
    : quietMs_(quietMs), callbacks_(callbacks), messages_(messages)
{
    std::uint64_t rest = fileSize;
    // 2,500,000 bytes give step_ 10000 and maximum_ 251.
    while (rest > 1000) {
        rest /= 10;
        step_ *= 10;
    }
    maximum_ = static_cast<int>(rest + 1);
    timer_.start();
}

bool ImportProgress::check(std::uint64_t position)
{
    // Grows by one even when the position jumped several steps, so the following calls check until
    // it catches up.
    ++counter_;
    // The quiet time holds back the memory warning too.
    if (!shown_ && timer_.elapsed() < quietMs_)
        return true;
    shown_ = true;
    if (!warned_ && workingSetMb() > kWorkingSetLimitMb) {
        warned_ = true;
        const ImportMessage warning{ImportMessage::Kind::Critical, QStringLiteral("Rewynd Memory Warning"),
                                    QStringLiteral("The file might be too large for further processing!")};
        if (callbacks_.warning)
            callbacks_.warning(warning);
        else
            messages_.push_back(warning);
    }
    // Without a progress callback the import cannot be aborted here.
    return !callbacks_.progress || callbacks_.progress(static_cast<int>(position / step_), maximum_);
}

void ImportProgress::finish()
{
    if (shown_ && callbacks_.progress)
        callbacks_.progress(maximum_, maximum_);
}

}  // namespace replay
