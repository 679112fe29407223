#include "remote/line_splitter.h"

#include <cstring>

namespace remote {

namespace {
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
}  // namespace

// Bytes after a zero byte of a segment are dropped, as a C text ends there.
void LineSplitter::Append(const char* bytes, std::size_t count)
{
    pending_.append(bytes, strnlen(bytes, count));
}

std::optional<std::string> LineSplitter::Next()
{
    for (;;) {
        const std::size_t end = pending_.find_first_of("\r\n");
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = pending_.substr(0, end);
        std::size_t rest = end + 1;
        if (rest < pending_.size() && isLineEnd(pending_[rest]))
            ++rest;
        pending_.erase(0, rest);
        if (!line.empty())
            return line;
    }
}

}  // namespace remote
