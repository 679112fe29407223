#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Private-profile (INI) files with the semantics of the Win32 functions the
// programs were written against. Texts are Windows-1252 bytes kept as they
// are; files are written with CR LF line ends and read with CR LF or LF.
// Section and key names compare without regard to ASCII case.
namespace win {

// The value of key in section, or fallback when the file, section or key
// is missing. Surrounding blanks of the value are dropped; one pair of
// enclosing double quotes is removed.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& fallback, const std::string& file);

// The leading decimal integer of the value (with sign), else fallback.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int fallback,
                         const std::string& file);

// Sets key to value, creating file and section as needed. A missing value
// (std::nullopt) deletes the key. Returns false when the file cannot be
// written.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& file);

// Deletes the whole section.
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);

// The lines of a section as "key=value" texts in file order (empty when
// the section is missing).
std::vector<std::string> GetPrivateProfileSection(const std::string& section, const std::string& file);

// Replaces a whole section by the given "key=value" lines.
bool WritePrivateProfileSection(const std::string& section, const std::vector<std::string>& lines,
                                const std::string& file);

// The section names in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

}  // namespace win
