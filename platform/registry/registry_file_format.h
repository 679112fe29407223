#pragma once

#include "key_tree.h"

#include <cstddef>
#include <string>
#include <string_view>

// The text form of a registry file:
//
//   Orvek Registry 1
//
//   ["Software\\Orvek\\lumora"]
//   "w"=dword:00000320
//   "ProfilePath"=sz:"C:\\Profiles\\caf\xe9"
//   "LogNets"=hex(3):ff00000000000000
//
// One line per key (its full path, quoted) followed by one line per value.
// Quoted texts escape '"' and '\\' with a backslash and every byte below 0x20
// or from 0x7f up as \xHH, so the file is plain ASCII and keeps any byte.
// Strings (sz, expand_sz, multi_sz) are written without their terminating
// zero; dword and qword show the number; any other data, or data that would
// not read back byte for byte in those forms, is written as hex(type).
namespace reg::detail {

inline constexpr std::string_view kRegistryFileHeader = "Orvek Registry 1";

std::string encodeRegistry(const KeyNode& root);

struct ParseFailure {
    std::size_t line = 0;
    std::string reason;
};

// Fills an empty root from a file's text; false with the line and reason
// when the text is not a well-formed registry file.
bool decodeRegistry(std::string_view text, KeyNode& root, ParseFailure& failure);

}  // namespace reg::detail
