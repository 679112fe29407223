#pragma once

#include "nodix/nodix.h"

#include <QString>

#include <optional>

// The about box's text, with the library's versions when it tells them.
QString aboutText(const std::optional<NodixVersion>& version);
// The same for the versions of the linked library.
QString aboutText();
