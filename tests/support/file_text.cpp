/*
 * Pours the file's stream buffer into a string in one go, so no line or whitespace handling
 * touches the bytes.
 */
#include "testsupport/file_text.h"

#include <fstream>
#include <sstream>

namespace orvek::test {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace orvek::test
