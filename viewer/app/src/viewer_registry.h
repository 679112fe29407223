#pragma once

#include <cstdint>
#include <optional>

// The viewer's values under HKEY_CURRENT_USER\Software\Orvek\Dictora.
namespace viewer_registry {

void writeStartValues();  // the key's description and "Info" = 0
std::optional<uint32_t> read(const char* name);
void write(const char* name, uint32_t value);

}  // namespace viewer_registry
