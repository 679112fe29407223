/*
 * Writes a logging run to a main file and an optional pre-trigger file, each of which can be split
 * into a numbered series. Open settles names and split limits, opens and empties the targets,
 * writes their headers and then informs the conversion queues. WriteFrames encodes batches into
 * the caller's buffer, writes them chunk by chunk and decides after each chunk whether to move to
 * the next file. Close ends both files and may delete them. Each target has its own lock for
 * writing and switching, and error texts have a separate one.
 */
#include "processing/log_writer.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "log_file_names.h"
#include "log_header_builder.h"
#include "log_output_file.h"
#include "processing/little_endian.h"
#include "processing/trigger_settings.h"
#include "win/clock.h"

namespace processing {

namespace {

constexpr const char* kMessageFilesExist = "File(s) exist already (no overwrite / append)";
constexpr const char* kMessageOpenError = "Error open file";
constexpr std::size_t kClassicRecordBytes = 16;  // a CMSG: identifier, length, lost count, reserved, 8 data bytes
constexpr std::size_t kFrameDataOffset = 8;

// Always returns false, so a caller can set the text and report failure in one statement. A null
// message is allowed.
bool setMessage(std::string* message, const char* text)
{
    if (message)
        *message = text;
    return false;
}

// The fields every frame record handed in starts with (CMSG and its
// extended forms): identifier in host byte order (frames are records of
// this program's memory), length, lost count, two reserved bytes, data.
struct HostFrame {
    std::uint32_t id = 0;
    std::uint8_t len = 0;
    std::uint8_t lost = 0;
    const std::uint8_t* data = nullptr;
};

HostFrame readHostFrame(const std::uint8_t* frame)
{
    HostFrame host;
    // Copied with memcpy because the frame bytes need not be aligned for a 32-bit read.
    std::memcpy(&host.id, frame, sizeof host.id);
    host.len = frame[4];
    host.lost = frame[5];
    // Points into the caller's memory, so a HostFrame is valid only as long as the frame it was
    // read from.
    host.data = frame + kFrameDataOffset;
    return host;
}

// dataBytes must fit both the source frame and record.data. The length field is copied unchanged
// and does not limit the copy.
template <typename Record>
void copyHostFrame(const HostFrame& frame, std::size_t dataBytes, Record& record)
{
    record.id = frame.id;
    record.len = frame.len;
    record.lost = frame.lost;
    std::copy_n(frame.data, dataBytes, record.data.begin());
}

// The time split is due once the tick count has reached the deadline; the
// comparison survives the tick count's wrap.
bool deadlinePassed(std::uint32_t now, std::uint32_t deadline)
{
    // With a deadline of 5 just after the wrap, a tick of 0xFFFFFFFE gives -7, not yet due, and a
    // tick of 5 gives 0, due. This holds while the two are less than 2^31 ticks apart.
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Turns both limits into one frame count and takes the smaller when both are set; 0 means no split
// by count. A set limit is raised to at least 1000 frames: splitFrames of 500 alone gives 1000,
// while 2500 beside a size worth 4000 frames gives 2500.
std::uint32_t framesPerFileFor(std::int32_t splitSizeKb, std::int32_t splitFrames)
{
    constexpr std::uint32_t kSmallestSplit = 1000;
    std::uint32_t bySize = 0;
    std::uint32_t byFrames = 0;
    if (splitSizeKb > 0)
        bySize = std::max(static_cast<std::uint32_t>(splitSizeKb) * 1000u / std::uint32_t{kLogFrameRecordSize},
                          kSmallestSplit);
    if (splitFrames > 0)
        byFrames = std::max(static_cast<std::uint32_t>(splitFrames), kSmallestSplit);
    if (bySize && byFrames)
        return std::min(bySize, byFrames);
    return bySize ? bySize : byFrames;
}

}  // namespace

// One of the run's two files with everything that changes as it splits.
// Only the thread that writes this file touches it (under its lock).
struct CLogFileWriter::Target {
    explicit Target(bool isPreTrigger, LogConvertNotifier* notifier) : preTrigger(isPreTrigger), queue(notifier) { }

    const bool preTrigger;
    // May be null; notify and Open check for that.
    LogConvertNotifier* const queue;
    std::mutex lock;
    std::unique_ptr<LogOutputFile> file = std::make_unique<LogOutputFile>();
    bool opened = false;  // opened by this run
    // Set when a due file change failed, so that the next chunk tries it again even if no limit is
    // reached then.
    bool changePending = false;
    std::string name;
    std::uint32_t serial = 0;
    // Frames counted towards the next split; starts again from 0 when the limit is reached,
    // whether or not the change succeeds.
    std::uint32_t frameCount = 0;
    // The encoded header is kept for the whole run, so each file of a series gets the same one
    // with only its serial replaced.
    std::array<std::uint8_t, kLogHeaderSize> header{};
};

// The queues and trigger settings are held as plain pointers and must outlive the writer, whose
// destructor may still notify the queues. An empty clock falls back to win::GetTickCount.
CLogFileWriter::CLogFileWriter(LogConvertNotifier* mainQueue, LogConvertNotifier* preTriggerQueue,
                               const CTriggerSettings* triggerSettings, TickClock tickCount)
    : mainQueue_(mainQueue), preTriggerQueue_(preTriggerQueue), triggerSettings_(triggerSettings),
      tickCount_(tickCount ? std::move(tickCount) : TickClock(win::GetTickCount))
{ }

std::uint32_t CLogFileWriter::now() const
{
    return tickCount_();
}

CLogFileWriter::~CLogFileWriter()
{
    // Passes keep as true, so a run that is still open keeps its files even if they hold no
    // frames.
    if (open_)
        Close(true);
}

// Has its own lock because it is called both with and without a target's lock held, and from work
// on either file.
void CLogFileWriter::setError(const std::string& text)
{
    std::lock_guard guard(errorLock_);
    lastError_ = text;
}

std::string CLogFileWriter::LastError() const
{
    std::lock_guard guard(errorLock_);
    return lastError_;
}

// Empty before the first Open and after a successful or failed Close, which clears the name. The
// lock matters because a split replaces the name while frames are being written.
std::string CLogFileWriter::MainFileName() const
{
    if (!main_)
        return {};
    std::lock_guard guard(main_->lock);
    return main_->name;
}

// Open composes this name for each run, whether or not a pre-trigger file is wanted, and Close
// leaves it in place.
std::string CLogFileWriter::PreTriggerFileName() const
{
    if (!preTrigger_)
        return {};
    std::lock_guard guard(preTrigger_->lock);
    return preTrigger_->name;
}

// Relies on the folder, name parts and splitActive_ being settled first. With base "log" and
// serial 3 a split main file ends in "log-00003" plus the extension; without splitting the serial
// is ignored.
std::string CLogFileWriter::composeName(const Target& target, std::uint32_t serial) const
{
    const LogPathParts parts{folder_, baseName_, extension_};
    return splitActive_ ? logSeriesFileName(parts, target.preTrigger, serial) : logFileName(parts, target.preTrigger);
}

void CLogFileWriter::notify(const Target& target, const std::string& name, LogFileState state) const
{
    if (settings_.convert && target.queue)
        target.queue->Notify(name, settings_.idDescriptionPath, state);
}

// Starts a new run. On failure it returns false with the writer closed, and message, if given,
// says whether existing files or an open error stopped it; details of the latter are in LastError.
bool CLogFileWriter::Open(const LogWriterSettings& settings, std::string* message)
{
    // The previous run must end before settings_ is replaced, because Close still reads the old
    // conversion settings.
    if (open_)
        Close(false);
    settings_ = settings;
    // Refers to the stored copy, not the argument, so later steps use the values the run keeps.
    const LogWriterSettings& s = settings_;
    main_ = std::make_unique<Target>(false, mainQueue_);
    preTrigger_ = std::make_unique<Target>(true, preTriggerQueue_);
    framesWritten_ = false;

    // The highest serial in a ring: five files use serials 0 to 4. For 0 or 1 ring files the limit
    // is 0, which means no ring.
    ringLimit_ = s.ringFiles ? s.ringFiles - 1 : 0;
    // A ring reuses its old files, so appending is switched off for it.
    appendActive_ = s.append && ringLimit_ == 0;
    const bool anySplitValue = s.splitSizeKb > 0 || s.splitFrames > 0 || s.splitSeconds > 0;
    // Checks the configured name before any date is added, which is why dated runs skip it. A
    // leftover pre-trigger file alone also refuses the run.
    if (!s.overwrite && !appendActive_ && !s.prependDate && LogFileExists(s.path, anySplitValue, s.linMode))
        return setMessage(message, kMessageFilesExist);

    framesPerFile_ = framesPerFileFor(s.splitSizeKb, s.splitFrames);
    splitByFrames_ = framesPerFile_ != 0;
    splitByTime_ = s.splitSeconds > 0;
    splitActive_ = splitByFrames_ || splitByTime_;

    LogPathParts parts = splitLogPath(s.path, s.linMode);
    // Taken before the date is put in front, because the header records the configured name.
    const std::string configuredName = parts.baseName + parts.extension;
    const std::time_t startTime = std::time(nullptr);
    if (s.prependDate)
        parts.baseName = logDatePrefix(startTime) + parts.baseName;
    folder_ = parts.folder;
    baseName_ = parts.baseName;
    extension_ = parts.extension;

    // Appending to a split series means adding files to it. If the highest serial found is 7, both
    // targets start at 8; otherwise they start at 0.
    if (splitActive_ && appendActive_ && !s.prependDate)
        main_->serial = preTrigger_->serial = nextLogSeriesSerial(parts);
    for (Target* target : {main_.get(), preTrigger_.get()})
        target->name = composeName(*target, target->serial);
    RestartSplitTimer();

    // Only an undated, unsplit run writes on in an existing file. An appended series starts a new
    // file, which is opened and emptied like any other.
    const bool appendToFile = appendActive_ && !s.prependDate && !splitActive_;
    if (!openTargets(appendToFile))
        return setMessage(message, kMessageOpenError);

    LogHeaderSource source;
    source.runInfo = &s.runInfo;
    source.triggerSettings = triggerSettings_;
    source.folder = folder_;
    source.fileName = configuredName;
    source.idDescriptionPath = s.idDescriptionPath;
    source.appendMode = appendActive_;
    source.fileKind = s.fileKind;
    source.startTime = startTime;
    const LogFileHeader header = buildLogFileHeader(source);
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        // Both targets share one built header and so one run identifier; only the serial and the
        // pre-trigger mark are then set in the encoded bytes. A serial of -1 stands for an unsplit
        // file.
        encodeLogFileHeader(header, target->header.data(), kLogHeaderSize);
        le::putI32(target->header.data() + log_header::kSerial,
                   splitActive_ ? static_cast<std::int32_t>(target->serial) : -1);
        target->header[log_header::kPreTrigger] = target->preTrigger ? 1 : 0;
    }
    // When appending, the header goes after the existing content. If either header fails, both
    // targets are undone so that no half-started run remains.
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        if (target->opened && !writeHeader(*target)) {
            abandonTargets(appendToFile);
            return setMessage(message, kMessageOpenError);
        }
    }

    // The queues hear of the files only after both headers are written, so a failed Open sends no
    // notification.
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        if (s.convert && target->opened && target->queue) {
            target->queue->StartThread();
            notify(*target, target->name, LogFileState::Opened);
        }
    }
    // Must be set before the board record below, since writeRecordTo refuses to write while the
    // writer is not open.
    open_ = true;
    const LogBoardInfoFields board = decodeLogBoardInfoFields(s.runInfo.interfaceInformation);
    if (s.runInfo.interfaceInformationRead && !board.libraryBuild.empty())
        WriteBoardInfoRecord(s.runInfo.interfaceInformation, false);
    return true;
}

bool CLogFileWriter::openTargets(bool appendToFile)
{
    std::string error;
    bool ok = true;
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        // The target object still exists without a pre-trigger file; its opened flag stays false,
        // and other methods go by that.
        if (target->preTrigger && !settings_.preTrigger)
            continue;
        if (!target->file->open(target->name, appendToFile, error)) {
            ok = false;
            break;
        }
        target->opened = true;
    }
    // Existing files are emptied only once every file of the run is open.
    for (Target* target : {main_.get(), preTrigger_.get()})
        if (ok && target->opened && !appendToFile && !target->file->empty(error))
            ok = false;
    if (ok)
        return true;
    setError(error);
    abandonTargets(appendToFile);
    return false;
}

// Undoes a failed start. An appended file is cut back to its opening size, which removes any part
// of a new header, and files created by this run are deleted. Files that existed before stay.
void CLogFileWriter::abandonTargets(bool appendToFile)
{
    std::string ignored;
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        if (!target->opened)
            continue;
        // Has to come before close, because the size is restored through the open descriptor.
        if (appendToFile)
            target->file->restoreOpeningSize(ignored);
        target->file->close(ignored);
        if (!target->file->existedBefore()) {
            std::error_code error;
            std::filesystem::remove(target->name, error);
        }
        target->opened = false;
    }
}

bool CLogFileWriter::writeHeader(Target& target)
{
    return writeRecord(target, target.header.data(), target.header.size());
}

// Stores the reason for a failure in LastError. Once the run is open, callers hold the target's
// lock; Open calls it earlier, while open_ still turns other writers away.
bool CLogFileWriter::writeRecord(Target& target, const std::uint8_t* bytes, std::size_t size)
{
    std::string error;
    if (target.file->write(bytes, size, error))
        return true;
    setError(error);
    return false;
}

bool CLogFileWriter::Close(bool keep)
{
    // Closing again, or without an open run, is harmless and counts as success.
    if (!open_)
        return true;
    bool ok = true;
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        // Waits for a batch in progress on this file. A writer that gets the lock afterwards finds
        // the file closed and its write fails with an error.
        std::lock_guard guard(target->lock);
        std::string error;
        if (!target->file->close(error)) {
            setError(error);
            ok = false;
        }
    }
    open_ = false;

    // Files are deleted only if the run wrote no frames, neither appended nor split, and the
    // caller did not ask to keep them. Other records, such as pauses, do not count as frames.
    const bool keepFiles = framesWritten_ || appendActive_ || splitActive_ || keep;
    for (Target* target : {main_.get(), preTrigger_.get()}) {
        if (!target->opened)
            continue;
        notify(*target, target->name, keepFiles ? LogFileState::Finished : LogFileState::Discarded);
        if (!keepFiles) {
            // Only files this run opened go: a companion file of an earlier
            // run with the same name stays.
            std::error_code error;
            std::filesystem::remove(target->name, error);
        }
    }
    std::lock_guard guard(main_->lock);
    main_->name.clear();
    return ok;
}

void CLogFileWriter::RestartSplitTimer()
{
    // The deadline is in milliseconds: 60 seconds from tick 5000 gives 65000. The sum may wrap,
    // which deadlinePassed allows for.
    if (settings_.splitSeconds > 0)
        splitDeadline_ = now() + static_cast<std::uint32_t>(settings_.splitSeconds) * 1000u;
}

// frames and timeRecords are the starts of whole arrays, and firstIndex selects where the batch
// begins in them. A false result does not prove that nothing was written: earlier chunks may be in
// the file, or only the change to the next file may have failed.
bool CLogFileWriter::WriteFrames(const void* frames, FrameRecordMode mode, std::size_t recordSize,
                                 std::uint8_t* outBuffer, std::size_t outBufferSize, std::uint32_t firstIndex,
                                 const FrameTimeRecord* timeRecords, std::uint32_t count, bool toPreTrigger)
{
    if (count == 0 || !frames || !outBuffer || !timeRecords || !open_)
        return false;
    Target& target = toPreTrigger ? *preTrigger_ : *main_;
    if (!target.opened) {
        setError("no pre-trigger file in this run");
        return false;
    }
    // The buffer is reused for each chunk, so it needs room only for the largest one, not for the
    // whole batch.
    const std::uint32_t perWrite = std::min(count, kMaxFramesPerWrite);
    if (outBufferSize < kOutputBytesPerFrame * perWrite) {
        setError("output buffer too small for the frames to write");
        return false;
    }
    // Guarantees the eight data bytes read below and keeps recordSize minus the data offset from
    // wrapping. The other mode ignores recordSize and steps by 16 bytes.
    if (mode == FrameRecordMode::OwnTime && recordSize < kClassicRecordBytes) {
        setError("frame records too small");
        return false;
    }

    // Held across all chunks, so other records cannot land in the middle of a batch.
    std::lock_guard guard(target.lock);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, kMaxFramesPerWrite);
        if (!writeFrameChunk(target, static_cast<const std::uint8_t*>(frames), mode, recordSize, outBuffer,
                             firstIndex + done, timeRecords, n, done == 0))
            return false;
        done += n;
    }
    return true;
}

// Encodes up to kMaxFramesPerWrite frames, writes them with one call and then checks the split
// limits. The caller holds the target's lock. firstIndex already includes the chunks done before.
bool CLogFileWriter::writeFrameChunk(Target& target, const std::uint8_t* frames, FrameRecordMode mode,
                                     std::size_t recordSize, std::uint8_t* outBuffer, std::uint32_t firstIndex,
                                     const FrameTimeRecord* timeRecords, std::uint32_t count, bool firstOfBatch)
{
    std::uint8_t* out = outBuffer;
    if (mode == FrameRecordMode::OwnTime) {
        // Data bytes that can be read from each input record; a 16-byte record offers 8. FD frames
        // are limited to this so that the copy stays inside the record.
        const std::size_t dataRoom = std::min<std::size_t>(recordSize - kFrameDataOffset, log_fd_frame::kMaxDataSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t index = static_cast<std::size_t>(firstIndex) + i;
            const HostFrame frame = readHostFrame(frames + index * recordSize);
            const FrameTimeRecord& time = timeRecords[index];
            if (time.flags & kTimeFd) {
                LogFdFrameRecord record;
                const std::size_t n = std::min(logFdDataLength(time.flags), dataRoom);
                record.time = time;
                // Replaces the length bits with the number of bytes really copied, so the stored
                // flags agree with the data when the length was reduced.
                record.time.flags = static_cast<std::uint16_t>((time.flags & ~kTimeLengthMask) | n);
                copyHostFrame(frame, n, record);
                // FD records vary in size, so the output position moves by what the encoder
                // returns.
                out += encodeLogFdFrameRecord(record,
                                              std::span<std::uint8_t, kLogFdFrameMaxSize>(out, kLogFdFrameMaxSize));
            } else {
                LogFrameRecord record;
                record.time = time;
                copyHostFrame(frame, record.data.size(), record);
                encodeLogFrameRecord(record, std::span<std::uint8_t, kLogFrameRecordSize>(out, kLogFrameRecordSize));
                out += kLogFrameRecordSize;
            }
        }
    } else {
        // Frames without hardware time stamps share the batch's one time
        // record and are numbered on from it.
        const FrameTimeRecord& batchTime = timeRecords[0];
        // Frame numbers skip 0 when they wrap. Starting at 0xFFFFFFFF, index 1 sums to 0, which is
        // less than the start, and is raised to 1; index 2 gives 2. This keeps later chunks in
        // step with the numbering of earlier ones.
        std::uint32_t number = batchTime.frameNumber + firstIndex;
        if (number < batchTime.frameNumber)
            ++number;
        for (std::uint32_t i = 0; i < count; ++i) {
            const HostFrame frame =
                readHostFrame(frames + (static_cast<std::size_t>(firstIndex) + i) * kClassicRecordBytes);
            LogFrameRecord record;
            record.time = batchTime;
            // Only the first frame of the whole batch keeps the measured delta; the rest,
            // including the first of later chunks, get -1.
            record.time.delta = (firstOfBatch && i == 0) ? batchTime.delta : -1;
            record.time.frameNumber = number;
            number = nextFrameNumber(number);
            copyHostFrame(frame, record.data.size(), record);
            encodeLogFrameRecord(record, std::span<std::uint8_t, kLogFrameRecordSize>(out, kLogFrameRecordSize));
            out += kLogFrameRecordSize;
        }
    }

    if (!writeRecord(target, outBuffer, static_cast<std::size_t>(out - outBuffer)))
        return false;
    // Tells Close that the run has content, so its files are not discarded.
    framesWritten_ = true;
    if (!splitActive_)
        return true;

    bool newFile = target.changePending;
    if (splitByFrames_) {
        target.frameCount += count;
        // Checked after the chunk is written, so a file can go over the limit: 999 frames plus a
        // chunk of 5 end a 1000-frame file at 1004. The surplus is not carried over.
        if (target.frameCount >= framesPerFile_) {
            target.frameCount = 0;
            newFile = true;
        }
    }
    // Only the main file splits by time, so the single deadline is not moved by pre-trigger
    // writes.
    if (splitByTime_ && !target.preTrigger) {
        const std::uint32_t tick = now();
        if (deadlinePassed(tick, splitDeadline_)) {
            // Counts from the current tick rather than the old deadline, so a long quiet stretch
            // causes one change, not several in a row.
            splitDeadline_ = tick + static_cast<std::uint32_t>(settings_.splitSeconds) * 1000u;
            newFile = true;
        }
    }
    return !newFile || changeFile(target);
}

// Moves on to the next file of the series. The next file is ready before
// the current one is closed: when it cannot be made, frames keep going to
// the current file, the change is tried again with the next batch, and the
// caller hears of it.
bool CLogFileWriter::changeFile(Target& target)
{
    std::uint32_t serial = target.serial + 1;
    // With a limit of 4 the main file goes from serial 4 back to 0. Pre-trigger serials are not
    // bound by the ring and keep rising.
    if (!target.preTrigger && ringLimit_ != 0 && serial > ringLimit_)
        serial = 0;
    const std::string name = composeName(target, serial);

    auto file = std::make_unique<LogOutputFile>();
    std::string error;
    le::putI32(target.header.data() + log_header::kSerial, static_cast<std::int32_t>(serial));
    target.header[log_header::kPreTrigger] = target.preTrigger ? 1 : 0;
    // The steps stop at the first failure. Opening takes the lock before emptying, so a file in
    // use by another writer keeps its content; otherwise an old file of that name is overwritten.
    const bool ready = file->open(name, false, error) && file->empty(error) &&
                       file->write(target.header.data(), target.header.size(), error);
    if (!ready) {
        // Removes only a file this attempt created; one that was there before is left in place.
        if (file->isOpen() && !file->existedBefore()) {
            std::string ignored;
            file->close(ignored);
            std::error_code removeError;
            std::filesystem::remove(name, removeError);
        }
        // Puts the current serial back so that the kept header matches the file still in use.
        le::putI32(target.header.data() + log_header::kSerial, static_cast<std::int32_t>(target.serial));
        target.changePending = true;
        setError(error + " (frames go on into " + target.name + ")");
        return false;
    }

    // The new file is already complete, so an error in closing the old one is recorded but does
    // not stop the change.
    if (!target.file->close(error))
        setError(error);
    notify(target, target.name, LogFileState::Finished);
    target.file = std::move(file);
    target.name = name;
    target.serial = serial;
    target.changePending = false;
    notify(target, target.name, LogFileState::Opened);
    return true;
}

// Shared path for the records that are not frames. They are written under the target's lock but do
// not count towards a split, and a run without the requested file returns false.
bool CLogFileWriter::writeRecordTo(bool toPreTrigger, const std::uint8_t* bytes, std::size_t size)
{
    if (!open_)
        return false;
    Target& target = toPreTrigger ? *preTrigger_ : *main_;
    if (!target.opened)
        return false;
    std::lock_guard guard(target.lock);
    return writeRecord(target, bytes, size);
}

bool CLogFileWriter::WriteBitrateRecords(const BitrateDetails* details, const BitrateSettingRecord* selection,
                                         std::uint32_t retransmissionOptions, const std::string& configName,
                                         bool toPreTrigger)
{
    bool ok = true;
    if (details) {
        // The details are copied so that the listen-only rule can change the stored baud value
        // without touching the caller's data.
        LogBitrateDetailsRecord record{*details};
        if (selection)
            record.details.baud = applyListenOnlyFdRule(details->baud, *selection);
        std::array<std::uint8_t, kLogBitrateDetailsRecordSize> bytes{};
        encodeLogBitrateDetailsRecord(record, bytes);
        ok = writeRecordTo(toPreTrigger, bytes.data(), bytes.size());
    }
    if (selection) {
        LogBitrateSettingsRecord record;
        record.selection = *selection;
        record.retransmissionOptions = retransmissionOptions;
        record.configName = configName.substr(0, log_header::kConfigNameWidth);
        record.controllerClock = details ? details->clock : 0;
        std::array<std::uint8_t, kLogBitrateSettingsRecordSize> bytes{};
        encodeLogBitrateSettingsRecord(record, bytes);
        // The settings record is attempted even if the details record failed; the result is true
        // only if both went through. With neither given, nothing is written and the call succeeds.
        ok = writeRecordTo(toPreTrigger, bytes.data(), bytes.size()) && ok;
    }
    return ok;
}

bool CLogFileWriter::WriteBoardInfoRecord(const CAN_IF_INFO& information, bool toPreTrigger)
{
    std::array<std::uint8_t, kLogBoardInfoRecordSize> bytes{};
    encodeLogBoardInfoRecord(LogBoardInfoRecord{information}, bytes);
    return writeRecordTo(toPreTrigger, bytes.data(), bytes.size());
}

bool CLogFileWriter::WriteIdFilterRecord(bool ext29Enabled, bool singleErrorEnabled,
                                         const std::array<std::uint8_t, 2048>& enableStates)
{
    LogIdFilterRecord record;
    record.ext29Enabled = ext29Enabled ? 1 : 0;
    record.singleErrorEnabled = singleErrorEnabled ? 1 : 0;
    for (unsigned id = 0; id < enableStates.size(); ++id)
        if (enableStates[id] >= 2)
            setIdMapBit(record.idMap, id);
    std::array<std::uint8_t, kLogIdFilterRecordSize> bytes{};
    encodeLogIdFilterRecord(record, bytes);
    return writeRecordTo(false, bytes.data(), bytes.size());
}

bool CLogFileWriter::WritePauseRecord(bool paused)
{
    std::array<std::uint8_t, kLogPauseRecordSize> bytes{};
    encodeLogPauseRecord(LogPauseRecord{paused ? 1u : 0u}, bytes);
    return writeRecordTo(false, bytes.data(), bytes.size());
}

bool CLogFileWriter::WriteStatisticsRecord(const StatisticsSnapshot& snapshot, bool toPreTrigger)
{
    // A snapshot with a poll time of 0 is skipped and reported as success.
    if (snapshot.lastPollTime == 0)
        return true;
    LogStatisticsRecord record;
    if (settings_.timestampToAbsTime)
        record.stamp = settings_.timestampToAbsTime(snapshot.timestamp);
    record.snapshot = snapshot;
    std::array<std::uint8_t, kLogStatisticsRecordSize> bytes{};
    encodeLogStatisticsRecord(record, bytes);
    if (!writeRecordTo(toPreTrigger, bytes.data(), bytes.size()))
        return false;
    // Remembered only after a successful write to the main file; pre-trigger writes leave it
    // alone.
    if (!toPreTrigger)
        lastStatisticsValue_ = snapshot.lastPollTime;
    return true;
}

bool CLogFileWriter::WriteStatisticsRecords(const StatisticsSnapshot& snapshot)
{
    const bool mainWritten = WriteStatisticsRecord(snapshot, false);
    if (!preTrigger_ || !preTrigger_->opened)
        return mainWritten;
    // The pre-trigger write comes first in the expression, so it is tried even when the main file
    // failed.
    return WriteStatisticsRecord(snapshot, true) && mainWritten;
}

}  // namespace processing
