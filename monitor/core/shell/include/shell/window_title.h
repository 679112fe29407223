#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The base title of the main window with its instance number: "Lumora" for
// the first running monitor, "Lumora (1)", "Lumora (2)" ... while others
// run ("Lumora/LIN" in LIN mode). Every monitor joins the counter
// "HEXMIR_WINDOW_TITLE_COUNT" once and holds it until the process ends.
std::string GetWindowTitle();

// The title for the count before this instance joined (nothing when the
// counter could not be used).
std::string FormatWindowTitle(std::optional<std::uint32_t> previousCount, bool lin);
