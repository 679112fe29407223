#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_store.h"
#include "processing/log_records.h"
#include "processing/statistics_snapshot.h"
#include "processing/trigger_settings.h"

// Writing what the main window shows into a binary log after the fact: all
// frames of a store or only its bookmarked ones, a selection of frames, and
// the driver statistics; and converting chosen logs to text.
namespace processing {
class CIdDescriptionMap;
struct ConversionPlugin;
}  // namespace processing

namespace logview {

// How the one-shot log file is made.
struct SaveLogSettings {
    std::string path;
    bool perIdListing = false;  // static view, or a static listing in the log view
    bool linMode = false;
    processing::ProgramVersion programVersion{processing::kLogFormatMajor, processing::kLogFormatMinor};
    // Copied into the header; the log view has none of it (the defaults).
    processing::TriggerInterfaceCopy interfaceCopy;
    std::string configName;
    std::string idDescriptionPath;
    // Written after the frames when given (live frames with statistics logging on).
    const processing::StatisticsSnapshot* statistics = nullptr;
};

struct SaveFramesRequest {
    bool bookmarksOnly = false;
    bool sorted = false;  // the list is sorted by a column
    bool fetchFdPayloads = false;  // payloads kept apart (live CAN FD records)
    bool loadFdPayloads = false;  // the store delivers whole frames (log view, static view)
};

struct SaveResult {
    bool saved = false;
    std::uint32_t framesWritten = 0;
    std::string message;  // the warning to show when not saved
};

inline constexpr std::uint32_t kSaveChunkRows = 100000;

// "Save frames..." and "Save bookmark frames...": the store read in chunks
// under its lock, written after the lock is released. Bookmarked or sorted
// frames get their deltas measured from the frame written before them.
SaveResult SaveFrames(CFrameStore& store, const SaveFramesRequest& request, const SaveLogSettings& settings);

// "Save selected frames...": the frames as given, in their order.
SaveResult SaveSelectedFrames(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times,
                              const SaveLogSettings& settings);

// "Save statistics...": one statistics record, then the file as text next to it.
SaveResult SaveStatistics(const processing::StatisticsSnapshot& snapshot, const SaveLogSettings& settings);

// The delta of a frame written after another: |t - previous| in
// microseconds, -1000 when that exceeds 0x7FFFFFFF.
std::int32_t RecomputedDelta(const FrameTimeRecord& time, const FrameTimeRecord& previous);

// "&Convert logfiles to text...": each file converted next to itself, in
// LogNameLess order; the report's text and whether it warns.
struct ConvertReport {
    int converted = 0;
    int tried = 0;
    std::string message;
    bool warning = false;
};
struct ConvertChoice {
    const processing::CIdDescriptionMap* idMap = nullptr;
    // The active plug-in, whose columns the texts get; none without one.
    const processing::ConversionPlugin* plugin = nullptr;
    bool linMode = false;
    processing::ProgramVersion programVersion{processing::kLogFormatMajor, processing::kLogFormatMinor};
};
ConvertReport ConvertChosenLogFiles(const std::vector<std::string>& files, const ConvertChoice& choice);

}  // namespace logview
