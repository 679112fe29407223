#pragma once

#include "processing/trigger_settings.h"

#include <array>
#include <cstdint>
#include <string>

// What the trigger and logging dialog shows, without a window: the check
// marks and texts of its three pages, loaded from a settings record and read
// back into one with the dialog's number clamps. The dialog binds its
// controls to these fields; the unattended start (remote commands and the
// command line) runs the same load, read and checks with no window at all.
namespace dialogs {

// The frame block of the start or the end page.
struct FrameBlockFields {
    bool bit29 = false;
    bool rtr = false;  // "Header" in LIN mode
    std::string from;
    std::string to;
    std::string len;
    std::array<std::string, 8> data;
    std::array<std::string, 8> mask;
    std::array<std::string, 8> differ;  // bits of which one must differ
};

struct TriggerLoggingFields {
    bool staticView = false;  // taken over unchanged from the source
    std::int32_t tabIndex = 0;

    // " Start Trigger "
    bool precedingCheck = false;
    std::string preceding;
    bool startImmediately = true;
    bool startFrameCheck = false;
    FrameBlockFields startFrame;
    bool startEventCheck = false;
    processing::TriggerEventCondition startEvent;

    // " End Trigger "
    bool numberCheck = false;
    std::string number;
    bool timeCheck = false;
    std::string time;  // milliseconds
    bool bufferCheck = false;
    bool endWithoutStart = false;
    bool autoRestart = false;
    bool framesTrailCheck = false;
    std::string framesTrail;
    bool timeTrailCheck = false;
    std::string timeTrail;
    bool endFrameCheck = false;
    FrameBlockFields endFrame;
    bool endEventCheck = false;
    processing::TriggerEventCondition endEvent;

    // " Output "
    bool logToFile = false;  // else "No file output"
    std::string fileName;
    bool convert = false;
    bool prependDate = false;
    bool overwrite = false;
    bool append = false;
    bool splitNumberCheck = false;
    std::string splitNumber;
    bool splitSizeCheck = false;
    std::string splitSize;  // kilobytes
    bool splitDurationCheck = false;
    std::string splitDuration;  // h:mm:ss
    bool splitCircularCheck = false;
    std::string splitCircular;
};

// The largest value of the count, time and split fields.
constexpr std::int32_t kFieldMaximum = 2147483646;
// The largest number of frames preceding the start trigger.
constexpr std::int32_t kPrecedingMaximum = 5000000;

TriggerLoggingFields LoadTriggerFields(const processing::CTriggerSettings& source);

// Reads every field into the working copy; false when any field was cleared
// or adjusted (the working copy then holds the adjusted values, which
// LoadTriggerFields shows).
bool ReadTriggerFields(const TriggerLoggingFields& fields, processing::CTriggerSettings& working, bool linMode);

// A number field: blanks trimmed; empty or "0x" alone is -1 ("0x" also
// counts as adjusted); "0x" reads hexadecimal, else hexDefault decides.
// Text after the number gives -1, a value below 0 or above maximum gives
// maximum; both count as adjusted.
std::int32_t ReadNumberField(const std::string& text, bool hexDefault, std::int32_t maximum, bool& adjusted);

// "h:mm:ss" of a duration in seconds; empty for -1.
std::string FormatDuration(std::int32_t seconds);
// h:m:s, m:s or s with blanks removed; -1 for none. A text that is not the
// normalised form of its value counts as adjusted (90 becomes 0:01:30); a
// duration of 0 is none.
std::int32_t ParseDuration(const std::string& text, bool& adjusted);

// 63 in LIN mode, 0x1FFFFFFF for a 29-bit identifier, else 2047.
std::int32_t ClampTriggerId(std::int32_t id, bool bit29, bool linMode, bool& adjusted);

// A log file name that is empty after trimming or names a folder.
bool IsOutputFileNameEmpty(const std::string& fileName);

// The reasons an unattended start gives up with.
inline constexpr const char* kReasonAdjusted = "log/trig param adjustment";
inline constexpr const char* kReasonFileNameEmpty = "file name is empty";

struct UnattendedOutcome {
    bool accepted = false;
    std::string error;  // why it was not accepted
};

// The dialog confirming itself with no window and no question: the source's
// values shown and read back, checked and validated. result receives the
// working copy whatever the outcome, as the dialog hands it back after
// every run.
UnattendedOutcome ConfirmTriggerLoggingUnattended(const processing::CTriggerSettings& source, bool loggingOnly,
                                                  bool linMode, processing::CTriggerSettings& result);

}  // namespace dialogs
