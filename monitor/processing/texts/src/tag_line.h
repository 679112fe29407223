#pragma once

#include <string>

#include "processing/text_format.h"

namespace processing {

// "%-30s\t%s\r\n": a tag line of the text log.
inline void appendTagLine(std::string& out, const char* tag, const std::string& value)
{
    out += formatText("%-30s\t", tag);
    out += value;
    out += "\r\n";
}

inline constexpr const char* kRuleLine = "[--] ----------------------------------------------\r\n";

}  // namespace processing
