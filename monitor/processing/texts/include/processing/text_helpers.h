#pragma once

#include <string>

// Small text and path helpers many windows share.
namespace processing {

// Folder (with its final '/'), file name without extension, extension with
// its point; each output optional.
void SplitPath(const std::string& path, std::string* folder, std::string* name, std::string* extension);
std::string GetFolderOfPath(const std::string& path);

// Seconds that UTC is ahead of local standard time (daylight saving ignored).
long GetUtcOffsetSeconds();

// Blanks between groups of three digits, counted from the right while the
// last tailLength characters (a unit) are left out: "1234567" -> "1 234 567".
std::string InsertDigitGroupBlanks(std::string text, std::size_t tailLength);

// Case-sensitive match of the whole text: "?" one character, "*" any run.
bool MatchWildcard(const std::string& pattern, const std::string& text);

}  // namespace processing
