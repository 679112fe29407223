#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Private-profile (INI) files with the semantics of the Win32 functions the
// programs were written against. Texts are Windows-1252 bytes kept as they
// are; files are written with CR LF line ends and read with CR LF or LF.
// Section and key names compare without regard to ASCII case (blanks around
// them do not count); a rewritten key keeps the spelling the file has.
// Same-named sections act as one. A key's value is everything after the
// first '=' of its line. Lines starting with ';' are comments.
//
// Every write is one locked read-modify-replace of the whole file (a
// temporary file renamed over it), so concurrent writers lose nothing and a
// crash leaves the old or the new file. Writes return false, leaving the
// file as it was, when the file or its folder cannot be read or written, or
// when a name, value or line could not be read back as written (a line
// break anywhere, '=' in a key, a key starting with '[' or ';', a section
// line starting with '['). An empty file name reads as an empty file and
// cannot be written.
namespace win {

// The value of key in section, or fallback when the file, section or key
// is missing. Surrounding blanks of the value are dropped; one pair of
// enclosing double quotes is removed. A key line without '=' reads as "".
// The whole value is returned: callers with fixed buffers cut it.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& file);

// fallback when the value is missing or empty; otherwise its leading
// decimal integer (blanks, optional sign, digits up to the first other
// character, wrapping at 32 bits), which is 0 for a value without digits.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int fallback, const std::string& file);

// Sets key to value, creating file and section as needed. A missing value
// (std::nullopt) deletes the key (every occurrence). A new key goes after
// the last line of its section, a new section at the end of the file.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& file);

// Deletes the whole section (every occurrence).
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);

// The lines of a section as "key=value" texts in file order (empty when
// the section is missing); comments and blank lines are left out, quotes
// are kept.
std::vector<std::string> GetPrivateProfileSection(const std::string& section, const std::string& file);

// Replaces a whole section by the given "key=value" lines, creating the
// section at the end of the file when it is missing.
bool WritePrivateProfileSection(const std::string& section, const std::vector<std::string>& lines,
                                const std::string& file);

// The section names in file order (a repeated name once).
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

// A binary record stored as two upper-case hexadecimal digits per byte and
// a final two-digit checksum (the byte sum modulo 256). Reading fails
// (false, data untouched) when the key is missing, its length is not that
// of size bytes, a digit is bad or the checksum differs. Writing a null
// data pointer deletes the key.
bool GetPrivateProfileStruct(const std::string& section, const std::string& key, void* data, size_t size,
                             const std::string& file);
bool WritePrivateProfileStruct(const std::string& section, const std::string& key, const void* data, size_t size,
                               const std::string& file);

}  // namespace win
