/*
 * Looks up options in a reply and copies their values out in the form the caller's descriptor asks
 * for. Both lookups walk the packet with forEachOption and end the walk by returning false once
 * they have a match. The MAC is the exception, as it comes from the packet's header and not from
 * an option.
 */
#include "options.h"

#include <cstring>
#include <optional>

namespace nodix {
namespace {

// The top bit takes no part in matching options or choosing a conversion: 0x81 and 0x01 count as
// the same type.
constexpr uint8_t kTypeMask = 0x7F;

std::optional<Option> findOption(std::span<const uint8_t> reply, const NodixOptDesc& wanted)
{
    std::optional<Option> found;
    forEachOption(reply, [&](const Option& option) {
        if (option.desc.id == wanted.id && option.desc.subid == wanted.subid &&
            (option.desc.type & kTypeMask) == (wanted.type & kTypeMask))
            found = option;
        // Ends the walk at the first match, so a later duplicate has no effect.
        return !found;
    });
    return found;
}

// Copies a value of a fixed size; an option carrying fewer bytes than its
// type needs has no value this library can hand out.
int copyFixed(const Option& option, size_t size, NodixOptDesc& desc, uint8_t* buffer)
{
    if (desc.length < size)
        return NODIX_ROOM_TOO_SMALL;
    if (option.data.size() < size)
        return NODIX_UNKNOWN_VALUE_TYPE;
    // A longer option is accepted, but only its first size bytes are copied.
    std::memcpy(buffer, option.data.data(), size);
    desc.length = static_cast<uint8_t>(size);
    return NODIX_OK;
}

int copyValue(const Option& option, NodixOptDesc& desc, uint8_t* buffer)
{
    switch (option.desc.type & kTypeMask) {
    case NODIX_VT_STRING: {
        const size_t length = option.data.size();
        // Room for an added terminator is required: a text of 3 bytes needs 4. As desc.length is
        // one byte, at most 254 text bytes can pass, so the cast below loses nothing.
        if (desc.length < length + 1)
            return NODIX_ROOM_TOO_SMALL;
        std::memcpy(buffer, option.data.data(), length);
        buffer[length] = 0;
        desc.length = static_cast<uint8_t>(length + 1);
        return NODIX_OK;
    }
    case NODIX_VT_IPV4:
        return copyFixed(option, 4, desc, buffer);
    case NODIX_VT_UINT32: {
        const int result = copyFixed(option, 4, desc, buffer);
        if (result == NODIX_OK) {
            // The value leaves in the host's byte order, and memcpy asks no alignment of the
            // buffer.
            const uint32_t value = readBig32(option.data.data());
            std::memcpy(buffer, &value, sizeof value);
        }
        return result;
    }
    case NODIX_VT_MAC:
        return copyFixed(option, kMacSize, desc, buffer);
    default:
        return NODIX_UNKNOWN_VALUE_TYPE;
    }
}

}  // namespace

int optionByOrdinal(std::span<const uint8_t> reply, int ordinal, NodixOptDesc& out)
{
    int seen = 0;
    bool found = false;
    forEachOption(reply, [&](const Option& option) {
        // A negative ordinal never matches and ends as NODIX_NO_OPTION.
        if (seen++ == ordinal) {
            out = option.desc;
            found = true;
        }
        return !found;
    });
    return found ? NODIX_OK : NODIX_NO_OPTION;
}

int readOptionValue(std::span<const uint8_t> reply, NodixOptDesc& desc, uint8_t* buffer)
{
    if (desc.id == NODIX_OPT_MAC) {
        if (desc.length < kMacSize)
            return NODIX_ROOM_TOO_SMALL;
        if (desc.type != NODIX_VT_MAC)
            return NODIX_MAC_TYPE;
        std::memcpy(buffer, &reply[field::mac], kMacSize);
        desc.length = kMacSize;
        return NODIX_OK;
    }
    const std::optional<Option> option = findOption(reply, desc);
    if (!option)
        return NODIX_OPTION_NOT_FOUND;
    return copyValue(*option, desc, buffer);
}

}  // namespace nodix
