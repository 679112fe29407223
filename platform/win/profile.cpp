/*
 * Reads and writes INI files by parsing the whole file into a ProfileDocument on each call;
 * nothing is cached between calls. Reads load the file without taking the lock. Writes check their
 * names and texts where needed, then hand a change to edit, which locks the folder, loads, applies
 * the change and replaces the file. The integer and binary-record functions are built on the
 * string functions and so share their trimming, quote and fallback rules.
 */
#include "win/profile.h"

#include "file_replace.h"
#include "profile_document.h"
#include "win/file_lock.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>

namespace win {
namespace {

using detail::ProfileDocument;

// Drops spaces and tabs only. The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that would not read back as written (a line break, an
// '=' in a key, a key that reads as a section or comment) are refused
// rather than silently turned into other keys.
bool writableSection(std::string_view section)
{
    return !hasLineBreak(section);
}

bool writableKey(std::string_view key)
{
    // The empty test has to come first, because front() needs a character.
    return !key.empty() && !hasLineBreak(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';';
}

bool writableLine(std::string_view line)
{
    // The line is trimmed before the test, so an indented "  [name]" is refused too.
    return !hasLineBreak(line) && (trimmed(line).empty() || trimmed(line).front() != '[');
}

// nullopt means the file could not be read. It is kept apart from an empty document so that edit
// gives up instead of replacing unread content.
std::optional<ProfileDocument> load(const std::string& file)
{
    if (file.empty())
        return ProfileDocument();
    const auto bytes = detail::readWholeFile(file);
    if (!bytes)
        return std::nullopt;
    return ProfileDocument::parse(*bytes);
}

// One locked read-modify-replace cycle; the file is rewritten only when the
// edit changed something.
bool edit(const std::string& file, const std::function<bool(ProfileDocument&)>& change)
{
    if (file.empty())
        return false;
    const std::filesystem::path path(file);
    // The folder's lock keeps writers in other threads and processes from
    // interleaving or losing each other's changes.
    const FileLock lock(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."),
                        O_RDONLY | O_DIRECTORY);
    if (!lock.locked())
        return false;
    // Loaded only once the lock is held, so the change is applied to what the previous writer
    // left.
    auto document = load(file);
    if (!document)
        return false;
    // A change that returns false had nothing to alter; that counts as success and leaves the file
    // untouched.
    if (!change(*document))
        return true;
    return detail::replaceFile(path, document->serialize());
}

// The decimal reading of the Win32 profile functions: leading blanks, an
// optional sign, digits up to the first other character, 32-bit wrap.
int leadingDecimal(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Unsigned arithmetic makes the 32-bit wrap well defined: "4294967297" reads as 1, and
    // "-12abc" stops at the 'a' and gives -12.
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + uint32_t(c - '0');
    }
    return int(negative ? 0u - value : value);
}

char hexDigit(unsigned nibble)
{
    // The mask lets callers pass a whole byte for its low digit: 0xA7 gives '7'.
    return "0123456789ABCDEF"[nibble & 0xF];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& file)
{
    const auto document = load(file);
    // An unreadable file looks the same to the caller as a missing key.
    if (!document)
        return fallback;
    auto value = document->value(trimmed(section), trimmed(key));
    if (!value)
        return fallback;
    // The size test keeps a lone quote, which is both front and back, from being cut as a pair. A
    // value of two quotes becomes empty.
    if (value->size() >= 2 && value->front() == '"' && value->back() == '"')
        return value->substr(1, value->size() - 2);
    return *value;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int fallback, const std::string& file)
{
    // With an empty fallback, missing and empty values look alike and both lead to the caller's
    // number. Enclosing quotes are already gone, so a quoted 42 still reads as 42.
    const auto value = GetPrivateProfileString(section, key, std::string(), file);
    return value.empty() ? fallback : leadingDecimal(value);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& file)
{
    // Both names are views into the parameters; the lambda can use them because edit runs it
    // before returning.
    const auto sectionName = trimmed(section);
    const auto keyName = trimmed(key);
    if (!writableSection(sectionName) || !writableKey(keyName) || (value && hasLineBreak(*value)))
        return false;
    return edit(file, [&](ProfileDocument& document) {
        return value ? document.setValue(sectionName, keyName, *value) : document.removeKey(sectionName, keyName);
    });
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file)
{
    return edit(file, [&](ProfileDocument& document) { return document.removeSection(trimmed(section)); });
}

std::vector<std::string> GetPrivateProfileSection(const std::string& section, const std::string& file)
{
    const auto document = load(file);
    return document ? document->sectionLines(trimmed(section)) : std::vector<std::string>();
}

bool WritePrivateProfileSection(const std::string& section, const std::vector<std::string>& lines,
                                const std::string& file)
{
    const auto sectionName = trimmed(section);
    if (!writableSection(sectionName) || !std::all_of(lines.begin(), lines.end(), writableLine))
        return false;
    return edit(file, [&](ProfileDocument& document) {
        document.replaceSection(sectionName, lines);
        // Always reports a change, so the file is rewritten even when the new lines equal the old
        // ones.
        return true;
    });
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file)
{
    const auto document = load(file);
    return document ? document->sectionNames() : std::vector<std::string>();
}

bool GetPrivateProfileStruct(const std::string& section, const std::string& key, void* data, size_t size,
                             const std::string& file)
{
    const auto text = GetPrivateProfileString(section, key, std::string(), file);
    // The extra byte is the checksum: a 3-byte record needs 8 digits. A missing key gives an empty
    // text, which fails here even for size 0, where 2 digits are needed.
    if (text.size() != (size + 1) * 2)
        return false;
    // Decoding goes into a buffer of its own, so a bad digit or checksum leaves the caller's data
    // untouched.
    std::vector<uint8_t> bytes(size + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    uint8_t checksum = 0;
    for (size_t i = 0; i < size; ++i)
        checksum = uint8_t(checksum + bytes[i]);
    if (checksum != bytes[size])
        return false;
    std::copy_n(bytes.begin(), size, static_cast<uint8_t*>(data));
    return true;
}

bool WritePrivateProfileStruct(const std::string& section, const std::string& key, const void* data, size_t size,
                               const std::string& file)
{
    if (!data)
        return WritePrivateProfileString(section, key, std::nullopt, file);
    std::string text;
    uint8_t checksum = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The loop runs one step past the data, and that last step writes the checksum. The bytes 01
    // 02 FF add up to 258, which is 2 modulo 256, so the text is "0102FF02".
    for (size_t i = 0; i <= size; ++i) {
        // The sum is read here before the next line adds to it, so the last step writes the sum of
        // the data bytes alone.
        const uint8_t byte = i < size ? bytes[i] : checksum;
        checksum = uint8_t(checksum + byte);
        text += hexDigit(byte >> 4);
        text += hexDigit(byte);
    }
    return WritePrivateProfileString(section, key, text, file);
}

}  // namespace win
