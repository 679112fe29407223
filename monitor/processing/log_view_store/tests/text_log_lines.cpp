/*
 * Reads a text log line by line and joins the frame lines; an unreadable file gives an empty
 * string.
 */
#include "text_log_lines.h"

#include <fstream>

namespace processing::test {

std::string frameLinesOf(const std::filesystem::path& text)
{
    std::ifstream in(text, std::ios::binary);
    std::string line;
    std::string lines;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '[')
            lines += line + "\n";
    return lines;
}

}  // namespace processing::test
