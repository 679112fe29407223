#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbered friendly names for several adapters of one description.
namespace panelix {

// Splits a command line into blank- or tab-separated arguments; a quoted
// argument runs to its closing quote.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The name made from a format with exactly one integer conversion (and any
// number of "%%"); nothing for any other format, so that the user's text
// never decides what printf reads.
std::optional<std::string> formatDeviceName(const std::string& format, int number);

// Names the last unnamed present device of that description
// "<format with n>", n = 1 + the devices of that description already named;
// a PCI device also gets its number in its service's parameters. Errors go
// to standard error as the debugger output.
void nameDevice(std::string_view commandLine);

}  // namespace panelix
