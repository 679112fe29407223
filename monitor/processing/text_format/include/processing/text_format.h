#pragma once

#include <cstdio>
#include <string>

namespace processing {

// printf-style formatting into a string, for the fixed message and
// description texts whose formats are part of the program's output.
template <typename... Args>
std::string formatText(const char* format, Args... args)
{
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace processing
