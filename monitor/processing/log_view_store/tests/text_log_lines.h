#pragma once

#include <filesystem>
#include <string>

namespace processing::test {

// The frame lines of a text log: every line that is not empty and does not
// start with '[', each ended by "\n" whatever ended it in the file.
std::string frameLinesOf(const std::filesystem::path& text);

}  // namespace processing::test
