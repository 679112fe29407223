#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace remote {

// The lines of one client's byte stream. A line ends at a carriage return
// or a line feed; a second CR or LF right after it belongs to the same line
// end (CR LF, LF CR, CR CR and LF LF each end one line). Empty lines are
// skipped.
class LineSplitter {
public:
    // A pending line without a line end longer than this is refused.
    static constexpr std::size_t kPendingLimit = 64 * 1024;

    void Append(const char* bytes, std::size_t count);
    // The next complete line, or none until more bytes arrive.
    std::optional<std::string> Next();
    // The pending line has grown beyond the limit.
    bool Overflowed() const { return pending_.size() > kPendingLimit; }

private:
    std::string pending_;
};

}  // namespace remote
