/*
 * Wraps the library's option query: readOptionValue() returns the raw bytes, and the other two
 * shape them into a text or a MAC, passing a refusal on as an empty optional.
 */
#include "option_reader.h"

#include <algorithm>

std::optional<QByteArray> readOptionValue(int client, NodixOptDesc desc)
{
    QByteArray buffer(256, '\0');
    if (nodixGetConfData(client, &desc, buffer.data()) != NODIX_OK)
        return std::nullopt;
    // The length is read after the call, which got a pointer to desc, so a length the library
    // wrote back decides how much of the 256 bytes remains.
    buffer.truncate(desc.length);
    return buffer;
}

std::optional<QString> readTextOption(int client, uint8_t id)
{
    const auto value = readOptionValue(client, {id, 0, 255, NODIX_VT_STRING});
    if (!value)
        return std::nullopt;
    return fromDeviceText(value->left(value->indexOf('\0')));
}

std::optional<MacAddress> readDeviceMac(int client)
{
    const auto value = readOptionValue(client, {NODIX_OPT_MAC, 0, 6, NODIX_VT_MAC});
    if (!value || value->size() != 6)
        return std::nullopt;
    MacAddress mac;
    std::copy(value->begin(), value->end(), mac.begin());
    return mac;
}
