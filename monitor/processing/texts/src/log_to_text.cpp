// Conversion of a binary log file into a text log.
#include "processing/log_to_text.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "processing/text_format.h"
#include "processing/log_reader.h"
#include "processing/plugin_binding.h"
#include "processing/text_helpers.h"
#include "tag_line.h"
#include "win/final_file.h"

namespace processing {

namespace {

namespace fs = std::filesystem;

// Text is gathered in memory up to this size, 1 MiB, before FlushIfLarge hands it to the stream.
constexpr std::size_t kFlushThreshold = 1024 * 1024;
constexpr int kNameTries = 10000;
constexpr std::uint32_t kAbortCheckInterval = 4096;

// The error_code overload keeps exists from throwing; a path that cannot be examined yields false
// and so counts as free.
bool fileExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// The destination itself, or the first of "base (2).ext", "base (3).ext" ... that is free.
std::optional<std::string> freeDestinationName(const std::string& destination, std::string& message)
{
    if (!fileExists(destination))
        return destination;
    // The last four characters are taken as the extension without looking for a dot, so "run.txt"
    // splits into "run" and ".txt". A shorter name cannot be split that way.
    if (destination.size() < 4) {
        message = "Error formatting destination text file name";
        return std::nullopt;
    }
    const std::string extension = destination.substr(destination.size() - 4);
    // A slash among the last four means the file name itself is shorter than four characters, as
    // in "out/a.c", whose last four are "/a.c". The number would then be added to the folder part.
    if (extension.find('/') != std::string::npos) {
        message = "Error formatting destination text file name (2)";
        return std::nullopt;
    }
    const std::string base = destination.substr(0, destination.size() - 4);
    std::string candidate;
    for (int n = 2; n < 2 + kNameTries; ++n) {
        candidate = base + formatText(" (%d)", n) + extension;
        if (!fileExists(candidate))
            break;
    }
    return candidate;
}

// The text file, written in large blocks under a temporary name and put
// under its final name only once it is complete.
class TextSink {
public:
    bool Open(const std::string& path, bool append)
    {
        file_.emplace(path);
        if (!file_->open(append))
            return false;
        // The text gathers in blocks of its own: the stream copies nothing.
        std::setvbuf(file_->stream(), nullptr, _IONBF, 0);
        // The extra 64 KiB leaves room for the record that crosses the threshold, so the buffer
        // seldom has to grow.
        text.reserve(kFlushThreshold + 64 * 1024);
        return true;
    }
    // The result of Flush can be ignored here because failed_ remembers a failure until the final
    // Flush reports it.
    void FlushIfLarge()
    {
        if (text.size() >= kFlushThreshold)
            Flush();
    }
    // Writes out the gathered text. failed_ is not reset, so one short write makes every later
    // call return false too, even when the later blocks succeed.
    bool Flush()
    {
        std::FILE* stream = file_ ? file_->stream() : nullptr;
        if (stream && !text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
            failed_ = true;
        // The text is dropped even after a failed write, which keeps memory bounded during a long
        // walk on a full disk; it cannot be retried.
        text.clear();
        if (stream && std::fflush(stream) != 0)
            failed_ = true;
        return !failed_;
    }
    // Puts the text in place: appended to the file it continues, or under
    // name, which moves on to the next free name when another writer took
    // it meanwhile. False when the text could not be written.
    bool Keep(std::string& name, const std::string& destination, bool append)
    {
        // The tail of the text, including a failure message added after the walk, is still in
        // memory and must reach the file before it gets its final name.
        if (!Flush())
            return false;
        if (append)
            return file_->commit();
        // Each round tries one name. Only a taken name leads to another round; any other failure
        // leaves next empty and ends the loop.
        for (int tries = 0; tries < kNameTries; ++tries) {
            if (file_->commitAsNew(name))
                return true;
            std::string message;
            // The search starts from destination and not from name, so numbers do not pile up:
            // after "run (2).txt" comes "run (3).txt", not "run (2) (2).txt".
            const std::optional<std::string> next =
                file_->nameTaken() ? freeDestinationName(destination, message) : std::nullopt;
            if (!next)
                break;
            name = *next;
        }
        file_->discard();
        return false;
    }
    void Discard()
    {
        if (file_)
            file_->discard();
    }

    std::string text;

private:
    std::optional<win::FinalFile> file_;
    bool failed_ = false;
};

// The plug-in calls of one conversion: one context record, reused frame by frame.
class PluginCalls {
public:
    // Keeps a reference to the plug-in, which must outlive this object.
    PluginCalls(const ConversionPlugin& plugin, std::uint32_t contextIndex) : plugin_(plugin)
    {
        context_.size = sizeof(CPluginContext);
        // The mask keeps the index within 0 to 3, so an index of 5 selects entry 1.
        context_.contextValue = plugin.contextValues[contextIndex & 3];
        context_.flags = LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_TEXT_CONVERSION;
        // The plug-in names the size it wants, and the limit caps what is allocated for it.
        privateMemory_.resize(std::min(plugin.privateMemorySize, kPluginPrivateMemoryLimit));
    }

    // The flag stays set until the next Frame call has run analyze, so exactly one frame sees it,
    // however late that frame comes.
    void NewRecording() { context_.flags |= LUMORA_CONTEXT_FIRST_FRAME; }

    // Lets the plug-in analyse the frame and returns its display texts.
    std::uint32_t Frame(const CapturedFrame& frame, const FrameTimeRecord& time, PluginColumnValue** values)
    {
        // The plug-in works on copies of the frame and its time. Whatever it changes there does
        // not reach the caller's records, which are formatted after this call.
        frame_ = frame;
        // Plug-ins see no trigger marks; bit 7 tells CAN FD frames.
        frame_.len = PluginLenByte(frame.len, (time.flags & kTimeFd) != 0);
        frame_.attributes = 0;
        time_ = time;
        // Nothing a plug-in leaves in its private memory carries over to the next frame.
        std::fill(privateMemory_.begin(), privateMemory_.end(), std::uint8_t{0});
        context_.frame = &frame_;
        context_.timeRecord = &time_;
        context_.privateMemory = privateMemory_.empty() ? nullptr : privateMemory_.data();
        context_.privateMemorySize = static_cast<std::uint32_t>(privateMemory_.size());
        context_.result1 = 0;
        context_.result2 = 0;
        // The context record is reused, so these flags may still be set from the previous frame
        // and have to go before the plug-in looks at them.
        context_.flags &= ~kClearedBeforeAnalyze;
        plugin_.entries.analyze(&context_);
        // Cleared after analyze, before any early return below, so a frame whose texts are not
        // fetched still uses up the first-frame mark.
        context_.flags &= ~LUMORA_CONTEXT_FIRST_FRAME;

        *values = nullptr;
        // A plug-in without CAN FD support still analyses an FD frame but is not asked for display
        // texts; the line then shows the standard columns.
        const bool handlesFd = plugin_.initFlags & LUMORA_INIT_CAN_FD;
        if ((time.flags & kTimeFd) && !handlesFd)
            return 0;
        std::uint32_t count = 0;
        // getDisplay needs the context that analyze has just worked on, so the order matters. A
        // zero result and a null array both count as no texts.
        if (plugin_.entries.getDisplay(&context_, &count, values) == 0 || !*values)
            return 0;
        return count;
    }

private:
    const ConversionPlugin& plugin_;
    CPluginContext context_{};
    CapturedFrame frame_{};
    FrameTimeRecord time_{};
    std::vector<std::uint8_t> privateMemory_;
};

// One run from log to text: reader_ delivers records, handle picks the formatter by record type,
// and the text gathers in sink_. The caller opens the source, then the sink, and only then calls
// Walk.
class Conversion {
public:
    Conversion(const std::string& source, const LogToTextOptions& options)
        : source_(source), options_(options), reader_(options.runningVersion), formatter_(context_)
    {
        context_.idMap = options.idMap;
        context_.plugin = options.plugin;
        context_.time = options.time;
        context_.linMode = options.linMode;
        context_.statistics = options.statistics;
        if (options.plugin)
            plugin_ = std::make_unique<PluginCalls>(*options.plugin, options.pluginContextIndex);
        // With a caller's GUID the last value seen outlives this object, so a following conversion
        // given the same pointer can tell whether its log continues the same recording.
        lastGuid_ = options.lastGuid ? options.lastGuid : &localGuid_;
    }

    bool OpenSource(std::string& message)
    {
        if (reader_.Open(source_))
            return true;
        message = "Error open binary source file";
        return false;
    }

    TextSink& Sink() { return sink_; }

    // Walks the log to its end; false with the reason when the log is faulty.
    bool Walk(std::string& message)
    {
        // Counts the ends of the log met after the writer was seen to be finished; records read in
        // between do not reset it.
        int endsAfterFinish = 0;
        std::uint32_t records = 0;
        for (;;) {
            const LogReadResult result = reader_.Next();
            if (result == LogReadResult::Record) {
                handle(reader_.Record());
                // Checking after each record keeps the buffer from exceeding the threshold by more
                // than one record's text.
                sink_.FlushIfLarge();
                // The abort flag is looked at on records 4096, 8192 and so on. The counter may
                // wrap, since 2^32 is a multiple of the interval.
                if (++records % kAbortCheckInterval == 0 && aborted())
                    return fail(message, "Conversion aborted");
                continue;
            }
            // A reader error ends the walk in follow mode as well; waiting is reserved for the
            // other results.
            if (result == LogReadResult::Error)
                return fail(message, reader_.Message());
            // Without follow, End is success and whatever else arrives here is a failure carrying
            // the reader's message. The message is set only in the failing case, because || skips
            // fail after a true left side.
            if (!options_.follow)
                return result == LogReadResult::End || fail(message, reader_.Message());
            // A log that grows slowly may take long to reach the record count tested above, so
            // each end of data checks for an abort too.
            if (aborted())
                return fail(message, "Conversion aborted");
            // The writer may add records after the read above but before it sets its finished
            // flag. The first end seen with the flag set therefore leads to one more round, and
            // the second one stops.
            if (finished() && ++endsAfterFinish >= 2)
                return result == LogReadResult::End || fail(message, reader_.Message());
            // Hands the text over before the wait, so that it does not sit in memory while the log
            // is idle.
            sink_.Flush();
            pause();
        }
    }

private:
    bool aborted() const { return options_.abortCurrent && options_.abortCurrent->load(); }
    bool finished() const { return options_.currentFinished && options_.currentFinished->load(); }

    // Returning false lets callers set the reason and leave in a single return statement.
    static bool fail(std::string& message, const std::string& reason)
    {
        message = reason;
        return false;
    }

    // Sleeps in steps of at most 20 ms so an abort is noticed early: a pause of 50 ms becomes 20,
    // 20 and 10.
    void pause() const
    {
        const auto step = std::chrono::milliseconds(20);
        for (auto waited = std::chrono::milliseconds(0); waited < options_.followPause && !aborted(); waited += step)
            std::this_thread::sleep_for(std::min(step, options_.followPause - waited));
    }

    void handle(const LogRecordView& r)
    {
        std::string& out = sink_.text;
        switch (r.type) {
        case kLogRecordHeader:
        case kLogRecordLongHeader:
            handleHeader(decodeLogFileHeader(r.bytes, r.size));
            break;
        case kLogRecordFrame:
        case kLogRecordFdFrame:
            handleFrame(r);
            break;
        case kLogRecordIdFilter:
            FormatIdFilterText(out, decodeLogIdFilterRecord(r.first<kLogIdFilterRecordSize>()));
            break;
        case kLogRecordBitrateDetails:
            FormatBitrateDetailsLine(
                out, decodeLogBitrateDetailsRecord(r.first<kLogBitrateDetailsRecordSize>()).details, context_.linMode);
            break;
        case kLogRecordStatistics:
            if (context_.statistics)
                FormatStatisticsText(out, decodeLogStatisticsRecord(r.first<kLogStatisticsRecordSize>()),
                                     context_.time);
            break;
        case kLogRecordPause:
            FormatPauseText(out, decodeLogPauseRecord(r.first<kLogPauseRecordSize>()));
            break;
        case kLogRecordBitrateSettings:
            FormatBitrateSettingsText(out, decodeLogBitrateSettingsRecord(r.first<kLogBitrateSettingsRecordSize>()));
            break;
        case kLogRecordBoardInfo:
            FormatBoardInfoText(out, decodeLogBoardInfoRecord(r.first<kLogBoardInfoRecordSize>()), r.size);
            break;
        // Record types without a text form are passed over, so they do not stop the conversion.
        default:
            break;
        }
    }

    void handleHeader(const LogFileHeader& header)
    {
        WriteLogTextHeader(sink_.text, header, source_, context_);
        sink_.text += kRuleLine;
        // The controller type counts only when the interface block has at least 22 bytes and the
        // value is not 255; otherwise the formatter keeps the type it had, which matters for event
        // texts.
        if (header.interfaceBlockSize >= 22 && header.controllerType != 255)
            formatter_.SetControllerType(header.controllerType);
        // A header with the GUID seen last continues the same recording, so the plug-in gets the
        // first-frame mark only when the GUID changes.
        if (plugin_ && header.guid != *lastGuid_) {
            plugin_->NewRecording();
            *lastGuid_ = header.guid;
        }
    }

    void handleFrame(const LogRecordView& r)
    {
        // The titles wait for the first frame and appear once, even if more headers follow; a log
        // without frames gets none.
        if (!titlesWritten_) {
            FormatFrameHeaderLine(sink_.text, context_);
            FormatFrameShortHeaderLine(sink_.text, context_);
            titlesWritten_ = true;
        }
        FrameOfLogRecord(r, frame_, time_);
        PluginColumnValue* values = nullptr;
        // The plug-in runs before the line is formatted, because its texts fill columns in the
        // middle of the line. Without one, Format receives null and a count of zero.
        const std::uint32_t count = plugin_ ? plugin_->Frame(frame_, time_, &values) : 0;
        formatter_.Format(sink_.text, time_, frame_, values, count);
        sink_.text += "\r\n";
    }

    // Both references point to the caller's objects, which must live as long as the conversion.
    const std::string& source_;
    const LogToTextOptions& options_;
    // Must stay declared before formatter_: members are built in declaration order, and the
    // formatter's constructor receives this one.
    TextLogContext context_;
    LogRecordReader reader_;
    FrameLineFormatter formatter_;
    TextSink sink_;
    std::unique_ptr<PluginCalls> plugin_;
    std::array<std::uint8_t, 16> localGuid_{};
    // Points either to the caller's GUID or to localGuid_ in this same object, so moving the
    // object would leave it pointing to the old place.
    std::array<std::uint8_t, 16>* lastGuid_ = nullptr;
    bool titlesWritten_ = false;
    CapturedFrame frame_{};
    FrameTimeRecord time_{};
};

}  // namespace

void ConfirmKeepTextFile(bool silent, const std::string& fileName, const std::string& message, int* answer,
                         const KeepTextFilePrompt& prompt)
{
    // Without a question *answer stays as the caller set it, and that preset value then decides in
    // ConvertLogToText whether the text is kept.
    if (silent || !prompt)
        return;
    // The last argument tells the prompt whether anybody takes the answer.
    const int chosen = prompt("ASCII convert logfile",
                              "Invalid source file:\n" + fileName + "\n\n" + message + "\n\nKeep output file (.txt)?",
                              answer != nullptr);
    if (answer)
        *answer = chosen;
}

std::string TextPathOfLog(const std::string& logPath)
{
    std::string folder;
    std::string name;
    SplitPath(logPath, &folder, &name, nullptr);
    return folder + name + ".txt";
}

// Opens the source before choosing a destination, so a log that cannot be opened creates no text
// file. Whether the conversion succeeded and whether the text is kept are separate: the text of a
// faulty log can be kept while converted stays false.
LogToTextResult ConvertLogToText(const std::string& source, const std::string& destination,
                                 const LogToTextOptions& options)
{
    LogToTextResult result;
    Conversion conversion(source, options);
    if (!conversion.OpenSource(result.message))
        return result;
    std::optional<std::string> name =
        options.append ? std::optional<std::string>(destination) : freeDestinationName(destination, result.message);
    if (!name)
        return result;
    // Keep receives this string by reference and may change it, so the caller learns the name
    // finally used.
    result.destination = *name;
    TextSink& sink = conversion.Sink();
    if (!sink.Open(result.destination, options.append)) {
        result.message = "Error open destination text file";
        return result;
    }

    // On failure the reason becomes the last line of the text, so a kept file shows why it ends
    // there. On success a Flush brings out write errors before the question whether to keep the
    // file.
    result.converted = conversion.Walk(result.message);
    if (!result.converted)
        sink.text += result.message + "\r\n";
    else if (!sink.Flush()) {
        result.converted = false;
        result.message = "Error writing destination text file";
    }
    bool keep = result.converted;
    if (!keep) {
        ConfirmKeepTextFile(options.silent, source, result.message, options.answer, options.prompt);
        // Appended text is kept despite the failure. A new file is kept only if there is an answer
        // and it is not No; without an answer pointer it is discarded.
        keep = options.append || (options.answer && *options.answer != kKeepAnswerNo);
    }
    // A failure in Keep is reported only if the conversion had succeeded until then, so the first
    // reason is not overwritten.
    if (!keep)
        sink.Discard();
    else if (!sink.Keep(result.destination, destination, options.append) && result.converted) {
        result.converted = false;
        result.message = "Error writing destination text file";
    }
    return result;
}

}  // namespace processing
