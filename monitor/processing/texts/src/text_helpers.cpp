/*
 * Small text and path helpers plus one time-zone query. They share no state and each works only on
 * its arguments, except that the offset query reads the clock and the system time zone.
 */
#include "processing/text_helpers.h"

#include <ctime>

namespace processing {

void SplitPath(const std::string& path, std::string* folder, std::string* name, std::string* extension)
{
    const std::size_t slash = path.find_last_of('/');
    // The folder keeps its slash: "/a/b.c" splits into "/a/", "b" and ".c".
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t point = path.find_last_of('.');
    // A point inside a folder name is no extension, so "x.d/file" has an empty one.
    if (point == std::string::npos || point < nameStart)
        point = path.size();
    if (folder)
        *folder = path.substr(0, nameStart);
    if (name)
        *name = path.substr(nameStart, point - nameStart);
    if (extension)
        *extension = path.substr(point);
}

std::string GetFolderOfPath(const std::string& path)
{
    std::string folder;
    SplitPath(path, &folder, nullptr, nullptr);
    return folder;
}

long GetUtcOffsetSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    std::tm local{};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    // mktime reads both values as local standard time, so the zone cancels out and the difference
    // is UTC minus local: one hour east gives -3600.
    utc.tm_isdst = 0;
    local.tm_isdst = 0;
    return static_cast<long>(std::mktime(&utc) - std::mktime(&local));
}

std::string InsertDigitGroupBlanks(std::string text, std::size_t tailLength)
{
    // Keeps the unsigned start position below from wrapping.
    if (text.size() < tailLength + 3)
        return text;
    // Runs right to left so that insertions don't shift positions still to come: "1234567" with
    // tail 0 becomes "1 234 567".
    for (std::size_t position = text.size() - tailLength - 3; position > 0; position = position > 3 ? position - 3 : 0)
        text.insert(position, 1, ' ');
    return text;
}

bool MatchWildcard(const std::string& pattern, const std::string& text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starPattern = std::string::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace processing
