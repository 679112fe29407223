#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "replay/replay_log.h"

// Import of the monitor's logs, binary (.qrmlog) or tagged text (.txt),
// into a ReplayLog with its per-identifier counts. The caller sees progress
// and may abort; messages come back for the caller to show.
namespace replay {

struct ImportMessage {
    enum class Kind { Critical, Warning, Information };
    Kind kind = Kind::Critical;
    QString title;
    QString text;
    bool operator==(const ImportMessage&) const = default;
};

struct ImportCallbacks {
    // Called at each of about a thousand checks per file once the import
    // has run for 300 ms (binary) or 500 ms (text); false means Abort: what
    // was read so far becomes the log.
    std::function<bool(int value, int maximum)> progress;
    // A warning to show at once while reading goes on (the working set
    // passed 1000 MB); without it the warning joins the messages.
    std::function<void(const ImportMessage&)> warning;
};

inline constexpr std::size_t kHeaderRecordSize = 2093;

struct ImportResult {
    ReplayLog log;  // frames, header text and data file path
    IdStatisticsMap statistics;  // every frame, events included
    bool binary = false;
    bool aborted = false;
    // Binary logs: the header record in a zeroed 2093-byte record (all zero
    // without a header). Text logs: empty.
    std::vector<std::uint8_t> headerRecord;
    std::vector<ImportMessage> messages;
};

// Reads the log at path. A path ending in "qrmlog" is read as binary, one
// ending in "txt" as text (case-sensitive); anything else is refused.
ImportResult importLog(const QString& path, const ImportCallbacks& callbacks = {});

// The process working set in MB; above the limit the tool warns that the
// data may be too large.
inline constexpr std::uint64_t kWorkingSetLimitMb = 1000;
std::uint64_t workingSetMb();

// "No CAN frames loaded!" is due: no row, or no 11-bit or 29-bit identifier.
bool noCanFrames(const IdStatisticsMap& statistics);

}  // namespace replay
