#pragma once

#include "processing/trigger_settings.h"

#include <string>

// The input rules of the trigger and logging dialog's pages, without a window.
namespace dialogs {

// An identifier as it is being typed: at most 10 characters, decimal
// digits, or hexadecimal ones after "0x"/"0X" (no further x); empty and
// "0x" alone are kept.
bool IsValidIdInput(const std::string& text);
// A data, mask or differ byte: at most two hexadecimal digits.
bool IsValidHexByteInput(const std::string& text);
// A duration as it is being typed: digits and at most two colons.
bool IsValidDurationInput(const std::string& text);

// A file name (without its folder) that looks like one file of a split
// series ("name-12.qrmlog") or of a date-prefixed one
// ("20240131-235959-name.qrmlog"); the chooser wants the base name.
bool IsSeriesFileName(const std::string& name);

// The output page's enabling rules: circular overwrite needs a split
// rule; append excludes the date prefix and a circular split series.
bool CircularOverwriteEnabled(bool splitNumber, bool splitDuration, bool splitSize);
bool AppendEnabled(bool prependDate, bool circular, bool splitNumber, bool splitDuration, bool splitSize);

// Confirming asks before overwriting existing output files unless the
// output appends (and no circular split series overwrites) or its names
// get a date prefix.
bool AsksBeforeOverwrite(const processing::TriggerOutputSettings& output);
// A split rule is active (the output is a numbered series).
bool SplitRuleActive(const processing::TriggerOutputSettings& output);

}  // namespace dialogs
