/*
 * Turns a text log back into a binary log of saved frames. ImportTextLog opens the destination
 * first, then reads line by line: each line is offered to the controller-type check and the header
 * collector, and one that parses as a frame is written at once. The parser's log state carries
 * over between lines, so they must be handled in file order. An abort or failure ends the loop,
 * and the destination is closed with the frames written so far.
 */
#include "processing/text_import.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "processing/log_writer.h"
#include "processing/saved_frame_line.h"
#include "processing/text_log.h"
#include "processing/trigger_settings.h"

namespace processing {

namespace {

constexpr std::size_t kLineLimit = 999;
constexpr std::uint32_t kAbortCheckLines = 1000;
constexpr const char* kRuleLine = "[--] ----------------------------------------------\r\n";

BaseDate todayLocal()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 give May 2024.
    return BaseDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// With UTC plus an offset, times in the text are read back as such.
std::int32_t parseOffset()
{
    const TimeDisplaySettings time = CurrentTimeDisplaySettings();
    if (time.localTime)
        return 0;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    utc.tm_isdst = 0;
    // mktime takes the UTC fields as local standard time. One hour east of UTC, 11:00 UTC is read
    // 3600 s too early; the -3600 found here, which the parser subtracts, makes up for that.
    return static_cast<std::int32_t>(std::mktime(&utc) - now) + time.offsetSeconds;
}

// Collects the tagged header blocks: the lines between a block's third
// rule line and its end, each block led by the text file as its source.
class HeaderCollector {
public:
    explicit HeaderCollector(std::string_view sourcePath) : sourcePath_(sourcePath) { }

    void Offer(std::string_view line, std::string& out)
    {
        if (line.empty() || line.front() != '[') {
            count_ = 0;
            sourceDue_ = true;
            return;
        }
        if (line.starts_with("[-")) {
            ++count_;
        } else if (line.starts_with("[SF]")) {
            out += kRuleLine;
            appendLine(line, out);
            // Board lines come after the closing rule, when count_ is already 4; going back to 3
            // lets the tagged lines after them through.
            count_ = 3;
        } else if (count_ >= 1 && count_ <= 3) {
            appendLine(line, out);
        }
        if (count_ == 3 && sourceDue_) {
            sourceDue_ = false;
            char source[64];
            std::snprintf(source, sizeof source, "%-30s\t", "[F1] Source:");
            out += source;
            out += sourcePath_;
            out += "\r\n";
        }
    }

private:
    static void appendLine(std::string_view line, std::string& out)
    {
        out += line;
        out += "\r\n";
    }

    std::string_view sourcePath_;
    // Lines starting with "[-" since the last untagged line. The title is one of them, so rule,
    // title, rule gives 3.
    int count_ = 0;
    bool sourceDue_ = true;
};

// Characters past kLineLimit are read but dropped, so the rest of an overlong line is not taken
// for a new one. Blank lines return true, as does a last line without a line feed; false means the
// end with nothing left.
bool readLine(std::FILE* text, std::string& line, bool& readError)
{
    line.clear();
    int c;
    while ((c = std::fgetc(text)) != EOF && c != '\n') {
        if (line.size() < kLineLimit)
            line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(text))
        readError = true;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

}  // namespace

TextImportResult ImportTextLog(std::FILE* text, const TextImportRequest& request)
{
    TextImportResult result;
    // Declared before the writer, which gets its address, so that it is destroyed after it.
    CTriggerSettings trigger;
    trigger.output.filename = request.sourcePath;
    trigger.output.overwrite_check = true;
    CLogFileWriter writer(nullptr, nullptr, &trigger);
    LogWriterSettings settings;
    settings.path = request.destinationPath;
    settings.overwrite = true;
    settings.fileKind = kLogFileKindSavedFrames;
    settings.linMode = request.linMode;
    settings.runInfo.programVersion = request.programVersion;
    if (!writer.Open(settings))
        return result;

    const BaseDate baseDate = todayLocal();
    const std::int32_t offset = parseOffset();
    HeaderCollector header(request.sourcePath);
    bool isLog = false;
    int state = 0;
    bool readError = false;
    std::string line;
    std::uint8_t outBuffer[kOutputBytesPerFrame];
    result.imported = true;
    for (std::uint32_t lines = 1; readLine(text, line, readError); ++lines) {
        if (request.askAbort && lines % kAbortCheckLines == 0 && request.askAbort()) {
            result.aborted = true;
            result.imported = false;
            result.message = "User abort";
            break;
        }
        ParseControllerTypeLine(line, &result.controllerType);
        header.Offer(line, result.headerText);
        CapturedFrame frame{};
        FrameTimeRecord time{};
        if (!ParseSavedFrameLine(line, &isLog, &state, &frame, &time, nullptr, nullptr, &baseDate, offset))
            continue;
        if (!writer.WriteFrames(&frame, FrameRecordMode::OwnTime, sizeof frame, outBuffer, sizeof outBuffer, 0, &time,
                                1, false)) {
            result.imported = false;
            result.message = writer.LastError();
            break;
        }
    }
    // An abort or a write failure has already cleared imported and keeps its own message.
    if (readError && result.imported) {
        result.imported = false;
        result.message = "Text file read error";
    }
    writer.Close(true);
    return result;
}

}  // namespace processing
