#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "processing/log_records.h"
#include "processing/text_log.h"

// Conversion of a binary log file into a text log, on request, in batch or
// in the background while the log is still being written.
namespace processing {

class CIdDescriptionMap;
struct ConversionPlugin;

// Answers of the question whether to keep the text of a failed conversion.
inline constexpr int kKeepAnswerYes = 1;
inline constexpr int kKeepAnswerNo = 2;
inline constexpr int kKeepAnswerCancel = 3;

// Shows a question (caption, text; Yes/No/Cancel when withAnswer, else OK
// only) and returns 1 yes, 2 no, 3 cancel. The GUI supplies it; a library
// without a window has none.
using KeepTextFilePrompt = std::function<int(const std::string& caption, const std::string& text, bool withAnswer)>;

// The error prompt of a failed conversion: unless silent (or without a
// prompt), asks "Invalid source file: ... Keep output file (.txt)?" under
// the caption "ASCII convert logfile"; an answer field receives the answer.
void ConfirmKeepTextFile(bool silent, const std::string& fileName, const std::string& message, int* answer,
                         const KeepTextFilePrompt& prompt);

struct LogToTextOptions {
    const CIdDescriptionMap* idMap = nullptr;
    bool append = false;  // continue an existing text file instead of finding a free name
    bool follow = false;  // the log is still being written: wait for more at its end
    bool silent = true;
    const ConversionPlugin* plugin = nullptr;
    // Which of the plug-in's context values the conversion uses: 2 on request
    // or from the command line, 1 in the background.
    std::uint32_t pluginContextIndex = LUMORA_CONTEXT_INDEX_CONVERSION;
    std::array<std::uint8_t, 16>* lastGuid = nullptr;  // in/out: the last recording seen
    const std::atomic<bool>* abortCurrent = nullptr;  // ends the conversion at once
    const std::atomic<bool>* currentFinished = nullptr;  // the writer has closed the log
    int* answer = nullptr;  // keep the text of a failed conversion?
    KeepTextFilePrompt prompt;
    TimeDisplaySettings time = CurrentTimeDisplaySettings();
    bool statistics = true;
    bool linMode = false;
    ProgramVersion runningVersion{kLogFormatMajor, kLogFormatMinor};
    std::chrono::milliseconds followPause{500};
};

struct LogToTextResult {
    bool converted = false;
    std::string message;  // why not
    std::string destination;  // the text file written (a free name unless appending)
};

// Converts source into a text file named destination (or, when that name
// exists and append is off, "name (2).txt", "name (3).txt" ...). A fault in
// the log writes its message into the text and ends the conversion; the
// text of a failed conversion is deleted unless it was appended to or the
// answer is to keep it.
LogToTextResult ConvertLogToText(const std::string& source, const std::string& destination,
                                 const LogToTextOptions& options);

// The destination for a log: its path with the extension replaced by ".txt".
std::string TextPathOfLog(const std::string& logPath);

}  // namespace processing
