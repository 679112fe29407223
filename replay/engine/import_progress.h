#pragma once

#include <cstdint>

#include <QElapsedTimer>

#include "replay/log_import.h"

namespace replay {

// The progress checks of one import: about a thousand per file whatever its
// size, quiet until the import has run for a while, with one memory
// warning at most.
class ImportProgress {
public:
    ImportProgress(std::uint64_t fileSize, int quietMs, const ImportCallbacks& callbacks,
                   std::vector<ImportMessage>& messages);

    // Runs a check when the position has reached the next one; false when
    // the user aborted.
    bool at(std::uint64_t position) { return position / step_ < counter_ || check(position); }
    // The final position once reading ended.
    void finish();

private:
    bool check(std::uint64_t position);

    std::uint64_t step_ = 1;
    int maximum_ = 1;
    std::uint64_t counter_ = 0;
    int quietMs_;
    bool shown_ = false;
    bool warned_ = false;
    QElapsedTimer timer_;
    const ImportCallbacks& callbacks_;
    std::vector<ImportMessage>& messages_;
};

}  // namespace replay
