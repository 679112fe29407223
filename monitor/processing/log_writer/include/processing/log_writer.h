#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "processing/frame_time_record.h"
#include "processing/log_file_notifier.h"
#include "processing/log_records.h"
#include "processing/statistics_snapshot.h"

namespace processing {

class CTriggerSettings;

// What the net and the program tell about a logging run; the writer copies
// it into every header it builds.
struct LogRunInfo {
    CAN_IF_STATUS interfaceStatus{};
    bool interfaceInformationRead = false;  // canIoctl 29 answered
    CAN_IF_INFO interfaceInformation{};
    std::uint32_t extendedFeatures = 0;
    std::uint16_t secondFirmwareVersion = 0;
    std::uint8_t transceiverType = 0;
    std::uint32_t bitrateWord = 0x7FFFFFFF;
    BitrateDetails bitrateDetails{};
    BitrateSettingRecord bitrateSelection{};
    std::uint32_t retransmissionOptions = 0;
    std::string bitrateConfigName;
    std::string bitrateText;
    std::int32_t netNumber = -1;
    std::array<std::uint8_t, 2048> idEnableStates{};  // 2 = enabled
    bool ext29Disabled = false;  // the acceptance filter's flag
    ProgramVersion programVersion;
};

// Largest batch written with one write, and the output buffer room a frame
// may take (the largest CAN FD record).
inline constexpr std::uint32_t kMaxFramesPerWrite = 10000;
inline constexpr std::size_t kOutputBytesPerFrame = kLogFdFrameMaxSize;

// How the frames of a batch come with their time.
enum class FrameRecordMode {
    // 16-byte CMSG records sharing the batch's one time record, numbered on from it.
    SharedTime,
    // Records of a stated size (CMSG_T, CMSG_X or 72-byte captured frames),
    // one time record each.
    OwnTime,
};

// Milliseconds of a 32-bit tick count that wraps; the writer's deadlines
// are taken from it. Empty: the system's tick count.
using TickClock = std::function<std::uint32_t()>;

// What a logging run writes and how; read by Open.
struct LogWriterSettings {
    std::string path;
    bool convert = false;  // files go to the text-conversion queues
    bool prependDate = false;
    bool preTrigger = false;
    std::int32_t splitSizeKb = 0;  // 0 = off
    std::int32_t splitFrames = 0;  // 0 = off
    std::int32_t splitSeconds = 0;  // 0 = off
    std::uint32_t ringFiles = 0;  // files of a split series before the serial wraps; 0 = unlimited
    bool append = false;
    bool overwrite = false;
    bool denyRead = false;
    std::uint8_t fileKind = kLogFileKindLog;
    std::string idDescriptionPath;
    bool linMode = false;  // default extension ".linlog" instead of ".qrmlog"
    LogRunInfo runInfo;
    // Turns a driver time stamp into absolute time (frame intake's rule);
    // without it statistics records carry a zero time stamp.
    std::function<LogTimeStamp(std::uint64_t)> timestampToAbsTime;
};

// Writes the binary log files of one logging run: the main file, optionally
// a pre-trigger file, each optionally split into a numbered series.
//
// Every frame handed in is written or the call reports failure; LastError()
// then names the file and the reason. Files are opened completely before
// any existing file is emptied, and Close deletes only files this run
// created.
//
// Threads: frame intake writes frames and records to the main file, the
// pre-trigger writer thread to the pre-trigger file; each file has its own
// lock. Open and Close run while no frames flow.
class CLogFileWriter {
public:
    CLogFileWriter(LogConvertNotifier* mainQueue, LogConvertNotifier* preTriggerQueue,
                   const CTriggerSettings* triggerSettings, TickClock tickCount = {});
    ~CLogFileWriter();  // closes an open run, keeping its files
    CLogFileWriter(const CLogFileWriter&) = delete;
    CLogFileWriter& operator=(const CLogFileWriter&) = delete;

    // Opens the run's files and writes their headers. On failure returns
    // false with "File(s) exist already (no overwrite / append)" or
    // "Error open file" in message; LastError() has the details.
    bool Open(const LogWriterSettings& settings, std::string* message = nullptr);
    // Closes both files. An empty run (no frame, no append, no split, keep
    // clear) deletes the files it created. False when closing failed.
    bool Close(bool keep);

    // Appends frame records: with their own time records, frames of
    // recordSize bytes; with a shared time record, 16-byte CMSGs (recordSize
    // unused). outBuffer must hold kOutputBytesPerFrame bytes per frame of a write
    // (at most kMaxFramesPerWrite frames); larger batches are written in
    // several writes. True when every frame was written.
    bool WriteFrames(const void* frames, FrameRecordMode mode, std::size_t recordSize, std::uint8_t* outBuffer,
                     std::size_t outBufferSize, std::uint32_t firstIndex, const FrameTimeRecord* timeRecords,
                     std::uint32_t count, bool toPreTrigger);

    // Record writers: true when the record was written; false when the
    // writer is not open or the write failed (then LastError() is set).
    bool WriteBitrateRecords(const BitrateDetails* details, const BitrateSettingRecord* selection,
                             std::uint32_t retransmissionOptions, const std::string& configName, bool toPreTrigger);
    bool WriteBoardInfoRecord(const CAN_IF_INFO& information, bool toPreTrigger);
    bool WriteIdFilterRecord(bool ext29Enabled, bool singleErrorEnabled,
                             const std::array<std::uint8_t, 2048>& enableStates);
    bool WritePauseRecord(bool paused);
    // A snapshot that was never polled (last poll time 0) is skipped (true).
    bool WriteStatisticsRecord(const StatisticsSnapshot& snapshot, bool toPreTrigger);
    bool WriteStatisticsRecords(const StatisticsSnapshot& snapshot);

    // The trigger fired: the time split counts from now.
    void RestartSplitTimer();

    bool IsOpen() const { return open_; }
    std::string MainFileName() const;
    std::string PreTriggerFileName() const;
    std::uint32_t FramesPerFile() const { return framesPerFile_; }
    // Snapshot word at offset 404 of the last statistics record in the main file.
    std::uint32_t LastStatisticsValue() const { return lastStatisticsValue_.load(); }
    std::string LastError() const;

private:
    struct Target;

    bool openTargets(bool appendToFile);
    void abandonTargets(bool appendToFile);
    bool writeHeader(Target& target);
    bool writeRecord(Target& target, const std::uint8_t* bytes, std::size_t size);
    bool writeRecordTo(bool toPreTrigger, const std::uint8_t* bytes, std::size_t size);
    bool writeFrameChunk(Target& target, const std::uint8_t* frames, FrameRecordMode mode, std::size_t recordSize,
                         std::uint8_t* outBuffer, std::uint32_t firstIndex, const FrameTimeRecord* timeRecords,
                         std::uint32_t count, bool firstOfBatch);
    bool changeFile(Target& target);
    std::string composeName(const Target& target, std::uint32_t serial) const;
    void notify(const Target& target, const std::string& name, LogFileState state) const;
    void setError(const std::string& text);

    std::uint32_t now() const;

    LogConvertNotifier* const mainQueue_;
    LogConvertNotifier* const preTriggerQueue_;
    const CTriggerSettings* const triggerSettings_;
    const TickClock tickCount_;
    LogWriterSettings settings_;
    std::unique_ptr<Target> main_;
    std::unique_ptr<Target> preTrigger_;
    std::atomic<bool> open_{false};
    std::atomic<bool> framesWritten_{false};
    bool appendActive_ = false;
    bool splitActive_ = false;
    bool splitByFrames_ = false;
    bool splitByTime_ = false;
    std::uint32_t ringLimit_ = 0;
    std::uint32_t framesPerFile_ = 0;
    std::atomic<std::uint32_t> splitDeadline_{0};
    std::atomic<std::uint32_t> lastStatisticsValue_{0};
    std::string folder_;
    std::string baseName_;
    std::string extension_;
    mutable std::mutex errorLock_;
    std::string lastError_;
};

// Whether a run with this path would meet existing files: the file or its
// pre-trigger companion, or with series set any file of a split series.
bool LogFileExists(const std::string& path, bool series, bool linMode = false);

}  // namespace processing
