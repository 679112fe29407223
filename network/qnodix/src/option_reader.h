#pragma once

// Reading one discovered device's options from the nodix library.

#include "device_texts.h"

#include "nodix/nodix.h"

#include <QByteArray>

#include <optional>

// The value of the option desc names (room in desc.length), as the library
// hands it out, or nothing when it refuses.
std::optional<QByteArray> readOptionValue(int client, NodixOptDesc desc);
// A text option asked for with room 255.
std::optional<QString> readTextOption(int client, uint8_t id);
std::optional<MacAddress> readDeviceMac(int client);
