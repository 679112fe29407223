/*
 * Fills a row index from one or more log files, handing it only a file number and a record offset
 * for each frame. A load runs as BeginLoad, AddLogFile for each file, then EndLoad. Text logs are
 * first converted to a temporary binary log, so both kinds pass through loadBinary, which sends
 * header records to takeHeader and frames to the index. The last frame number, the pre-trigger
 * mark and the recording id are members that outlive a file, so consecutive files can be joined.
 * If a plug-in analyses while loading, its private memory for each row goes to temporary files.
 */
#include "processing/log_view_store.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "log_view_internal.h"
#include "processing/file_block_reader.h"
#include "processing/little_endian.h"
#include "processing/log_reader.h"
#include "processing/text_log.h"
#include "plugin_memory_files.h"
#include "row_attribute_file.h"
#include "win/temp_file.h"

namespace processing {

namespace {

constexpr std::uint32_t kAbortCheckRecords = 1000;
constexpr std::uint32_t kFramesPerFileLimit = 2147483647;
constexpr std::size_t kLargestLoadedRecord = 10000;
constexpr std::size_t kInterfaceBlockWithController = 21;
constexpr std::uint8_t kControllerUnknown = 255;
constexpr std::uint32_t kLoadingNoticeParameter = 0x7FFFFFFF;
constexpr std::size_t kPrivateMemoryBuffer = 132;

bool isTextLogPath(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

// A window title given as the prefix of a file name names no folder.
std::string withoutSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '-');
    return text;
}

// Returns false so that a failing step can end with a single return statement; with a null
// errorText the message is dropped.
bool setError(std::string* errorText, const std::string& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

bool open(FileBlockReader& file, const std::string& path, std::string* errorText)
{
    std::string message;
    return file.Open(path, &message) || setError(errorText, message);
}

// The reader's framing faults in the loader's own words.
std::string loadFault(LogReadResult result, const std::string& readerMessage)
{
    if (result == LogReadResult::Truncated)
        return readerMessage.find("[1]") != std::string::npos ? "Unexpected end of file / file truncated [4]"
                                                              : "Unexpected end of file / file truncated [9]";
    if (readerMessage == "Bad header length")
        return "Unexpected end of file / file truncated [5]";
    return "read error [3]";
}

}  // namespace

// Lives for one loadBinary call. A header sets dropDuplicate, and the next frame uses it up
// whether or not that frame is dropped.
struct CLogViewStore::LoadState {
    bool sawHeader = false;
    bool dropDuplicate = false;
};

CLogViewStore::CLogViewStore(ProgramVersion running)
    : running_(running), attributes_(std::make_unique<RowAttributeFile>()), index_(std::make_unique<LogRowIndex>()),
      pluginMemory_(std::make_unique<PluginMemoryFiles>())
{ }

CLogViewStore::~CLogViewStore() = default;

std::uint32_t CLogViewStore::GetCount()
{
    return index_->Count();
}

// Counts reserved entries as well as used ones, so the figure can fall when EndLoad shrinks the
// index.
std::size_t CLogViewStore::IndexBytes() const
{
    return std::size_t{index_->Capacity()} * sizeof(LogRowEntry);
}

std::uint32_t CLogViewStore::GetSortLevelCount() const
{
    return sortLevel_ ? 1 : 0;
}

// Taking the flags clears them, so a second call with no change in between returns 0.
std::uint32_t CLogViewStore::TakeChangeFlags()
{
    return std::exchange(changeFlags_, 0);
}

void CLogViewStore::Clear()
{
    index_->Clear();
    deltas_.reset();
    deltaCount_ = 0;
    sortLevel_.reset();
    headerText_.clear();
    controllerType_ = 0;
    files_.clear();
    attributes_->Reset();
    // Drops the stored blocks but keeps their size; BeginLoad chooses a new size after its own
    // Clear.
    pluginMemory_->Reset(pluginMemory_->Size());
    changeFlags_ = 0;
}

// The store is emptied first, so the old rows are gone even when this returns false for lack of
// memory. The values that link one file to the next are reset here and not in AddLogFile.
bool CLogViewStore::BeginLoad(std::uint32_t pluginMemoryStride, const AnalysisPlugin* plugin)
{
    Clear();
    pluginMemoryStride_ = pluginMemoryStride;
    plugin_.reset();
    analysisOnLoad_ = false;
    std::uint32_t privateMemorySize = 0;
    if (plugin) {
        plugin_ = *plugin;
        std::uint32_t word = 0;
        // The plug-in answers through word, which decides below whether frames are analysed during
        // the load, so this call has to come before that test.
        plugin_->entries.notify(LUMORA_NOTIFY_START, kLoadingNoticeParameter, &word);
        try {
            if (!context_)
                context_ = std::make_unique<CPluginContext>();
            privateMemoryBuffer_.assign(kPrivateMemoryBuffer, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        *context_ = CPluginContext{};
        context_->size = sizeof(CPluginContext);
        context_->contextValue = plugin_->contextValue;
        context_->privateMemory = privateMemoryBuffer_.data();
        // Capped by the buffer: a plug-in that wants 200 bytes gets 132, one that wants 40 gets
        // 40.
        context_->privateMemorySize = std::min<std::uint32_t>(plugin_->privateMemorySize, kPrivateMemoryBuffer);
        context_->flags = LUMORA_CONTEXT_LOG_VIEW_LOADING | LUMORA_CONTEXT_FIRST_FRAME;
        if (plugin_->analyzePresent && !plugin_->NoAnalysisByDefault() && (word & LUMORA_NOTIFY_OUT_ANALYZE))
            privateMemorySize = context_->privateMemorySize;
        // A plug-in without private memory is not run during the load, even if it asked for
        // analysis.
        analysisOnLoad_ = privateMemorySize != 0;
    }
    // With size 0, PluginMemoryFiles refuses reads and writes.
    pluginMemory_->Reset(privateMemorySize);
    lastFrameNumber_ = 0;
    lastPreTriggerMark_ = 0;
    static_ = false;
    recordingId_ = {};
    deltasUnavailable_ = false;
    descending_ = false;
    sortColumn_ = -1;
    keyColumn_ = -1;
    keyKind_ = kKeyNone;
    return true;
}

bool CLogViewStore::EndLoad()
{
    index_->ShrinkToFit();
    // The hint serves attribute writes after the load. Truncate lowers the capacity to the used
    // records, and the next write beyond them can then grow the file to the full row count in one
    // step.
    attributes_->SetRowCountHint(index_->Count());
    attributes_->Truncate();
    pluginMemory_->Finish();
    return true;
}

// Appends to the rows already loaded. A false return undoes nothing: rows indexed before a fault
// or an abort stay in the index.
bool CLogViewStore::AddLogFile(const std::string& path, bool* aborted, const LoadAbortQuestion& askAbort,
                               std::string* errorText)
{
    if (errorText)
        errorText->clear();
    std::FILE* probe = std::fopen(path.c_str(), "rbe");
    if (!probe)
        return setError(errorText, std::strerror(errno));
    bool text = isTextLogPath(path);
    if (!text) {
        const int first = std::fgetc(probe);
        // An empty file yields EOF here, which is not '[', so it is treated as binary.
        text = first == '[';
    }
    std::fclose(probe);

    auto file = std::make_unique<FileBlockReader>();
    const auto fileNumber = static_cast<std::uint16_t>(files_.size());
    bool loaded = false;
    if (text) {
        std::string binaryPath;
        const std::size_t headerStart = headerText_.size();
        std::uint8_t controllerType = kControllerUnknown;
        std::string headerLines;
        loaded = importText(path, aborted, askAbort, errorText, binaryPath, controllerType, headerLines) &&
                 open(*file, binaryPath, errorText) &&
                 loadBinary(binaryPath, fileNumber, true, aborted, askAbort, errorText);
        // importText sets binaryPath before it converts, so the temporary file is removed after a
        // failed import too. Removal has to wait until open and loadBinary are done, as both reach
        // the file by name.
        if (!binaryPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(binaryPath, ignored);
        }
        // Assigned after loadBinary, so the type found by the text import replaces one that
        // takeHeader read from the converted file.
        controllerType_ = controllerType;
        if (headerLines.find("static") != std::string::npos)
            static_ = true;
        headerText_.insert(headerStart, headerLines);
    } else {
        loaded = open(*file, path, errorText) && loadBinary(path, fileNumber, false, aborted, askAbort, errorText);
    }
    // Kept after a failed load as well: rows appended before the failure carry fileNumber, which
    // is this entry's position in files_.
    files_.push_back(std::move(file));
    return loaded;
}

bool CLogViewStore::importText(const std::string& path, bool* aborted, const LoadAbortQuestion& askAbort,
                               std::string* errorText, std::string& binaryPath, std::uint8_t& controllerType,
                               std::string& headerLines)
{
    std::FILE* source = std::fopen(path.c_str(), "re");
    if (!source)
        return setError(errorText, "Error: open source file for reading");
    // The title goes into the temporary name: "drive.txt" gives the ending "_drive.qrmlog", or
    // "_drive.linlog" in LIN mode.
    const std::filesystem::path title = std::filesystem::path(path).stem();
    binaryPath =
        win::CreateTempFile(withoutSlashes(tempNamePrefix_), "_" + title.string() + (linMode_ ? ".linlog" : ".qrmlog"))
            .string();
    if (binaryPath.empty()) {
        std::fclose(source);
        return setError(errorText, "Cannot initialize temporary file!");
    }
    TextImportRequest request;
    request.sourcePath = path;
    request.destinationPath = binaryPath;
    request.askAbort = askAbort;
    request.linMode = linMode_;
    request.programVersion = running_;
    TextImportResult result = ImportTextLog(source, request);
    std::fclose(source);
    // Handed over before the result is tested, so the caller receives both values after a failed
    // or aborted import too.
    controllerType = result.controllerType;
    headerLines = std::move(result.headerText);
    if (aborted && result.aborted)
        *aborted = true;
    if (!result.imported)
        return setError(errorText, result.message);
    return true;
}

bool CLogViewStore::takeHeader(const std::uint8_t* bytes, std::size_t size, const std::string& path, bool convertedText,
                               LoadState& state, std::string* errorText)
{
    using namespace log_header;
    // The length word of a full-size header is replaced in a copy; the reader's bytes stay
    // untouched and are still used for the fields below.
    std::vector<std::uint8_t> header(bytes, bytes + size);
    if (size >= kLogHeaderSize)
        le::putU16(header.data(), kLogRecordLongHeader);
    if (!convertedText) {
        std::string message;
        if (!CheckLogFileHeader(header.data(), size, &message, running_))
            return setError(errorText, message);
    }
    std::array<std::uint8_t, 16> guid{};
    std::copy_n(bytes + kGuid, guid.size(), guid.begin());
    // A different id makes the next analysed frame count as a first frame. Files that share an id
    // continue the same run, so the plug-in sees no new start between them.
    if (guid != recordingId_) {
        recordingId_ = guid;
        if (context_)
            context_->flags |= LUMORA_CONTEXT_FIRST_FRAME;
    }
    const std::uint8_t preTrigger = bytes[kPreTrigger];
    // Going from a marked header to an unmarked one, the next frame may repeat the last one
    // loaded. With last number 500, a following frame 500 is skipped, while 501 is kept.
    if (lastPreTriggerMark_ != 0 && preTrigger == 0)
        state.dropDuplicate = true;
    lastPreTriggerMark_ = preTrigger;
    if (bytes[kFileKind] == kLogFileKindStaticView)
        static_ = true;
    // The controller byte counts only if the interface block is larger than 21 bytes: at 21 the
    // former type stays, at 22 the byte is taken unless it is 255.
    if (le::getU32(bytes + kInterfaceBlockSize) > kInterfaceBlockWithController &&
        bytes[kControllerType] != kControllerUnknown)
        controllerType_ = bytes[kControllerType];
    if (!convertedText) {
        TextLogContext context;
        context.time = CurrentTimeDisplaySettings();
        context.linMode = linMode_;
        WriteLogTextHeader(headerText_, decodeLogFileHeader(header.data(), size), path, context);
    }
    state.sawHeader = true;
    return true;
}

bool CLogViewStore::loadBinary(const std::string& path, std::uint16_t fileNumber, bool convertedText, bool* aborted,
                               const LoadAbortQuestion& askAbort, std::string* errorText)
{
    LogRecordReader reader(running_, LogWalkRules::Framing);
    std::string message;
    if (!reader.Open(path, &message))
        return setError(errorText, message);
    std::error_code sizeError;
    const std::uint64_t length = std::filesystem::file_size(path, sizeError);
    // Dividing by the size of a plain frame record gives an estimate, capped at the index limit.
    // If the file size cannot be read, only the reservation is skipped and the load goes on.
    if (!sizeError && !index_->Reserve(static_cast<std::uint32_t>(
                          std::min<std::uint64_t>(length / kLogFrameRecordSize, LogRowIndex::kLimit))))
        return setError(errorText, "No memory for the row index");

    LoadState state;
    std::uint32_t frames = 0;
    for (std::uint64_t records = 1;; ++records) {
        // Records count from 1, so the question is first asked at record 1000 and then at 2000,
        // before that record is read. Records of other types count too, not just frames.
        if (askAbort && records % kAbortCheckRecords == 0 && askAbort()) {
            if (aborted)
                *aborted = true;
            return setError(errorText, "User abort");
        }
        // Reaching the limit ends the file as a success; the remaining records are left out
        // without a message.
        if (frames >= kFramesPerFileLimit)
            return true;
        const LogReadResult result = reader.Next();
        if (result == LogReadResult::End)
            return true;
        if (result != LogReadResult::Record)
            return setError(errorText, loadFault(result, reader.Message()));
        const LogRecordView& record = reader.Record();
        // Until a header has been accepted, anything but a header record of one of the two known
        // sizes rejects the file. Later headers are allowed and go through takeHeader again.
        if (!state.sawHeader &&
            (record.type != kLogRecordHeader || (record.size != kLogShortHeaderSize && record.size != kLogHeaderSize)))
            return setError(errorText, "Invalid header at the beginning of the file.");
        if (!record.bytes || record.size > kLargestLoadedRecord)
            return setError(errorText, "Bad header length");

        if (record.type == kLogRecordHeader) {
            if (!takeHeader(record.bytes, record.size, path, convertedText, state, errorText))
                return false;
            continue;
        }
        if (record.type == kLogRecordBoardInfo) {
            if (!convertedText && record.size >= kLogBoardInfoRecordSize)
                FormatBoardInfoText(headerText_, decodeLogBoardInfoRecord(record.first<kLogBoardInfoRecordSize>()),
                                    record.size);
            continue;
        }
        if (record.type != kLogRecordFrame && record.type != kLogRecordFdFrame)
            continue;

        // The time block starts at a different offset in classic and FD records, but the frame
        // number has the same place inside it.
        const std::size_t numberAt =
            (record.type == kLogRecordFrame ? log_frame::kTime : log_fd_frame::kTime) + frame_time_layout::kFrameNumber;
        std::uint32_t frameNumber = le::getU32(record.bytes + numberAt);
        if (state.dropDuplicate) {
            state.dropDuplicate = false;
            if (frameNumber == lastFrameNumber_)
                continue;
        }
        // A stored number 0 means the frame has none, so one is derived from the frame before it,
        // which may belong to the previous file.
        const bool numbered = frameNumber != 0;
        if (!numbered)
            frameNumber = nextFrameNumber(lastFrameNumber_);
        lastFrameNumber_ = frameNumber;
        if (!index_->Append(fileNumber, record.offset))
            return false;
        ++frames;
        // The record on disk still holds 0, so the derived number is kept as a row attribute.
        // Count() - 1 is this row only because Append has already run.
        if (!numbered)
            attributes_->Write(index_->Count() - 1, RowAttribute{0, frameNumber});
        if (analysisOnLoad_)
            analyseLoaded(record.bytes, record.size, frameNumber, index_->Count() - 1);
    }
}

// The plug-in sees the frame as the view shows it, with a len byte without
// trigger marks whose bit 7 tells CAN FD; every row keeps a memory block,
// zero for a frame the plug-in does not take.
void CLogViewStore::analyseLoaded(const std::uint8_t* bytes, std::size_t size, std::uint32_t frameNumber,
                                  std::uint32_t loadIndex)
{
    std::uint8_t* memory = privateMemoryBuffer_.data();
    const std::uint32_t memorySize = pluginMemory_->Size();
    std::fill_n(memory, memorySize, std::uint8_t{0});
    FrameTimeRecord time{};
    CapturedFrame frame{};
    // An undecodable record, or an FD frame for a plug-in that does not handle CAN FD, skips the
    // call but still stores the zeroed block.
    if (FrameOfStoredRecord(bytes, size, time, frame) && (!(time.flags & kTimeFd) || plugin_->HandlesCanFd())) {
        time.frameNumber = frameNumber;
        frame.len = PluginLenByte(frame.len, (time.flags & kTimeFd) != 0);
        frame.attributes = 0;
        frame.reserved = 0;
        // Both pointers lead to locals of this call, so they are valid only until it returns.
        context_->frame = &frame;
        context_->timeRecord = &time;
        context_->privateMemory = memory;
        context_->privateMemorySize = memorySize;
        context_->result1 = 0;
        context_->result2 = 0;
        context_->flags &= ~kClearedBeforeAnalyze;
        plugin_->entries.analyze(context_.get());
        // Cleared only after a real call, so a skipped frame passes the mark on to the next frame
        // the plug-in takes.
        context_->flags &= ~LUMORA_CONTEXT_FIRST_FRAME;
    }
    pluginMemory_->Write(loadIndex, memory);
}

}  // namespace processing
