/*
 * Saves captured frames or statistics to a log file in one go, and converts log files to text. The
 * saving functions share OneShotLog, which opens the file, takes frames one at a time and closes
 * the file when it goes out of scope. SaveFrames copies rows out of the store chunk by chunk and
 * holds the store's lock just for the copying, so payload reading and file writing run unlocked.
 * Failures come back as a message in the result, and saved is set as the last step.
 */
#include "logview/save_frames.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "logview/log_file_names.h"
#include "processing/log_to_text.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

namespace logview {

namespace {

constexpr const char* kFileAccessError = "Cannot save frames: file access error";

// The cast comes before the multiplication, so the product is formed in 64 bits: 3000 s is
// 3,000,000,000 us, more than a signed 32-bit value holds. 2 s, 3 ms and 4 us give 2,003,004.
std::int64_t microsecondsOf(const FrameTimeRecord& time)
{
    return std::int64_t{time.seconds} * 1000000 + std::int64_t{time.milliseconds} * 1000 + time.microseconds;
}

// A writer set up for one file written at once.
class OneShotLog {
public:
    explicit OneShotLog(const SaveLogSettings& settings) : writer_(nullptr, nullptr, &trigger_)
    {
        trigger_.output.output_check = true;
        trigger_.output.overwrite_check = true;
        trigger_.output.filename = settings.path;
        trigger_.instantLogging = true;
        trigger_.interfaceCopy = settings.interfaceCopy;
        writerSettings_.path = settings.path;
        writerSettings_.overwrite = true;
        writerSettings_.linMode = settings.linMode;
        writerSettings_.fileKind =
            settings.perIdListing ? processing::kLogFileKindStaticView : processing::kLogFileKindSavedFrames;
        writerSettings_.idDescriptionPath = settings.idDescriptionPath;
        writerSettings_.runInfo.programVersion = settings.programVersion;
        writerSettings_.runInfo.bitrateConfigName = settings.configName;
    }
    // Closing here also covers the early returns of the callers, for instance after a failed
    // write.
    ~OneShotLog() { writer_.Close(true); }
    // writer_ holds the address of this object's own trigger_, so the object must not be copied.
    OneShotLog(const OneShotLog&) = delete;
    OneShotLog& operator=(const OneShotLog&) = delete;

    bool Open(std::string& message) { return writer_.Open(writerSettings_, &message); }
    // out_ has room for the output of a single frame, so the count handed to the writer has to
    // stay 1.
    bool Write(const CapturedFrame& frame, const FrameTimeRecord& time)
    {
        return writer_.WriteFrames(&frame, processing::FrameRecordMode::OwnTime, sizeof frame, out_, sizeof out_, 0,
                                   &time, 1, false);
    }
    processing::CLogFileWriter& Writer() { return writer_; }

private:
    // Must be declared before writer_, which is given its address: members are destroyed in
    // reverse order, so the settings outlive the writer.
    processing::CTriggerSettings trigger_;
    processing::LogWriterSettings writerSettings_;
    processing::CLogFileWriter writer_;
    std::uint8_t out_[processing::kOutputBytesPerFrame] = {};
};

std::string cannotSave(const std::string& reason)
{
    return "Cannot save frames: " + reason;
}

}  // namespace

// The distance has no sign, because in a sorted view the row saved before may be the later one: 5
// ms either way gives 5000. A distance over kDeltaLimit gives -1000, and that test comes before
// the narrowing to 32 bits.
std::int32_t RecomputedDelta(const FrameTimeRecord& time, const FrameTimeRecord& previous)
{
    const std::int64_t t = microsecondsOf(time);
    const std::int64_t before = microsecondsOf(previous);
    const std::int64_t difference = t > before ? t - before : before - t;
    return difference > kDeltaLimit ? -1000 : static_cast<std::int32_t>(difference);
}

SaveResult SaveFrames(CFrameStore& store, const SaveFramesRequest& request, const SaveLogSettings& settings)
{
    SaveResult result;
    store.Lock();
    // Counted once: rows that reach the store after this are not saved.
    const std::uint32_t rows = store.GetCount();
    store.Unlock();
    // Tested before the log is opened, so an empty store neither creates a file nor overwrites
    // one.
    if (rows == 0) {
        result.message = "No frames in buffer";
        return result;
    }
    OneShotLog log(settings);
    std::string reason;
    if (!log.Open(reason)) {
        result.message = cannotSave(reason);
        return result;
    }
    const std::uint32_t chunk = std::min(rows, kSaveChunkRows);
    std::unique_ptr<CapturedFrame[]> frames(new (std::nothrow) CapturedFrame[chunk]);
    std::unique_ptr<FrameTimeRecord[]> times(new (std::nothrow) FrameTimeRecord[chunk]);
    std::unique_ptr<FdDataRef[]> refs(request.fetchFdPayloads ? new (std::nothrow) FdDataRef[chunk] : nullptr);
    if (!frames || !times || (request.fetchFdPayloads && !refs)) {
        result.message = "Cannot save frames: no memory";
        return result;
    }
    // A recorded delta refers to the frame before it in the recording. Once rows are left out or
    // reordered it no longer fits its neighbour in the file, so it is computed anew.
    const bool recompute = (request.bookmarksOnly || request.sorted) && !settings.perIdListing;
    bool first = true;
    // Lives outside the chunk loop, so the first frame of a later chunk is measured against the
    // last one saved from an earlier chunk.
    FrameTimeRecord previous{};
    std::uint32_t row = 0;
    while (row < rows) {
        std::uint32_t count = std::min(chunk, rows - row);
        std::uint32_t fdCount = 0;
        store.Lock();
        // BeginUse is called under the same lock as the copying and stays in force while
        // ReadFdPayloads runs unlocked. EndUse has to follow in the same pass, even if the chunk
        // has no FD frames.
        if (request.fetchFdPayloads)
            store.BeginUse();
        store.GetFrames(row, request.loadFdPayloads, frames.get(), times.get(), nullptr, nullptr, count, &fdCount);
        std::uint32_t refCount = count;
        if (request.fetchFdPayloads && fdCount > 0)
            store.GetFdRefs(row, refs.get(), refCount);
        store.Unlock();
        if (request.fetchFdPayloads) {
            if (fdCount > 0)
                store.ReadFdPayloads(false, refs.get(), times.get(), frames.get(), refCount);
            store.Lock();
            store.EndUse();
            store.Unlock();
        }
        // Without this exit a pass that delivers no rows would repeat forever. It leaves row below
        // rows, which is reported after the loop as a file access error.
        if (count == 0)
            break;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (request.bookmarksOnly && !(frames[i].attributes & kAttributeBookmark))
                continue;
            FrameTimeRecord time = times[i];
            if (recompute) {
                time.delta = first ? 0 : RecomputedDelta(time, previous);
                // Frames skipped above never get here, so the next delta spans the gap: bookmarked
                // frames at 10 ms and 15 ms get 0 and 5000.
                previous = times[i];
                first = false;
            }
            if (!log.Write(frames[i], time)) {
                result.message = cannotSave(log.Writer().LastError());
                return result;
            }
            ++result.framesWritten;
        }
        row += count;
    }
    if (row < rows) {
        result.message = kFileAccessError;
        return result;
    }
    if (settings.statistics)
        log.Writer().WriteStatisticsRecords(*settings.statistics);
    result.saved = true;
    return result;
}

// Stops at the end of the shorter vector and writes the deltas as given. Empty vectors are not
// refused: they still produce a log, with no frames in it.
SaveResult SaveSelectedFrames(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times,
                              const SaveLogSettings& settings)
{
    SaveResult result;
    OneShotLog log(settings);
    std::string reason;
    if (!log.Open(reason)) {
        result.message = cannotSave(reason);
        return result;
    }
    for (std::size_t i = 0; i < frames.size() && i < times.size(); ++i) {
        if (!log.Write(frames[i], times[i])) {
            result.message = cannotSave(log.Writer().LastError());
            return result;
        }
        ++result.framesWritten;
    }
    if (settings.statistics)
        log.Writer().WriteStatisticsRecords(*settings.statistics);
    result.saved = true;
    return result;
}

SaveResult SaveStatistics(const processing::StatisticsSnapshot& snapshot, const SaveLogSettings& settings)
{
    SaveResult result;
    {
        // The inner block ends the life of log, so the file is closed before ConvertLogToText
        // reads the same path.
        OneShotLog log(settings);
        std::string reason;
        if (!log.Open(reason)) {
            result.message = "Cannot save stats: " + reason;
            return result;
        }
        log.Writer().WriteStatisticsRecords(snapshot);
    }
    processing::LogToTextOptions options;
    options.linMode = settings.linMode;
    options.runningVersion = settings.programVersion;
    processing::ConvertLogToText(settings.path, processing::TextPathOfLog(settings.path), options);
    result.saved = true;
    return result;
}

ConvertReport ConvertChosenLogFiles(const std::vector<std::string>& files, const ConvertChoice& choice)
{
    ConvertReport report;
    std::vector<LogFileName> names(files.begin(), files.end());
    // Stable, so files that LogNameLess ranks as equal keep the order in which they were chosen.
    std::stable_sort(names.begin(), names.end(), LogNameLess);
    for (const LogFileName& name : names) {
        processing::LogToTextOptions options;
        options.idMap = choice.idMap;
        options.plugin = choice.plugin;
        options.linMode = choice.linMode;
        options.runningVersion = choice.programVersion;
        ++report.tried;
        if (processing::ConvertLogToText(name.path, name.folder + name.name + ".txt", options).converted)
            ++report.converted;
    }
    // The longer message has 33 fixed characters and two numbers of at most 11 each, 55 in all
    // plus the terminator.
    char text[96];
    if (report.converted == report.tried) {
        std::snprintf(text, sizeof text, "All %d file(s) sucessfully converted.", report.converted);
    } else {
        std::snprintf(text, sizeof text, "Conversion error in %d of %d file(s)!", report.tried - report.converted,
                      report.tried);
        report.warning = true;
    }
    report.message = text;
    return report;
}

}  // namespace logview
