/*
 * Builds outgoing requests and takes received packets apart. A Request keeps no separate size: its
 * end follows from the options length in its own header, so appending rewrites that field and
 * clearing the bytes empties the request. On the reading side isPacket comes first, because the
 * type and MAC accessors index the header unchecked, while the option walk checks its own bounds.
 */
#include "packet.h"

#include "md5.h"

#include <algorithm>
#include <cstring>

namespace nodix {

uint16_t readBig16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t readBig32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

void writeBig16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

void writeBig32(uint8_t* bytes, uint32_t value)
{
    writeBig16(bytes, static_cast<uint16_t>(value >> 16));
    writeBig16(bytes + 2, static_cast<uint16_t>(value));
}

void Request::clear()
{
    bytes_.fill(0);
}

bool Request::appendOption(const NodixOptDesc& desc, const uint8_t* data)
{
    const size_t end = kHeaderSize + optionsLength();
    // The header ends at 54, so a first option starts at 56. With 2 data bytes it ends at 62,
    // which gives an options length of 8; a second one would start at 64.
    const size_t start = (end + 3) / 4 * 4;
    const size_t next = start + sizeof desc + desc.length;
    if (next > kMaxPacketSize)
        return false;
    std::fill(&bytes_[end], &bytes_[start], 0);
    bytes_[start] = desc.id;
    bytes_[start + 1] = desc.subid;
    bytes_[start + 2] = desc.length;
    bytes_[start + 3] = desc.type;
    if (desc.length > 0)
        std::memcpy(&bytes_[start + sizeof desc], data, desc.length);
    writeBig16(&bytes_[field::optionsLength], static_cast<uint16_t>(next - kHeaderSize));
    return true;
}

void Request::setHeader(uint16_t type, const char* text)
{
    writeBig32(&bytes_[field::magic], kMagic);
    writeBig16(&bytes_[field::version], kProtocolVersion);
    writeBig16(&bytes_[field::type], type);
    std::fill_n(&bytes_[field::text], field::textSize, 0);
    // The text must fit the 16-byte field, as nothing here cuts it; "CONFIG_SET" takes 10.
    std::memcpy(&bytes_[field::text], text, std::strlen(text));
}

void Request::makeDiscover()
{
    clear();
    setHeader(NODIX_TYPE_DISCOVER, "DISCOVER");
}

void Request::makeConfigSet(const Mac& target, const char* password)
{
    // Options already appended are kept and covered by the digest, so they must be complete before
    // this call.
    setHeader(NODIX_TYPE_CONFIG_SET, "CONFIG_SET");
    std::copy(target.begin(), target.end(), &bytes_[field::mac]);
    writeBig16(&bytes_[field::flags], password ? NODIX_FLAG_DIGEST : 0);
    // Without a password this filler is what gets sent.
    std::fill_n(&bytes_[field::digest], kDigestSize, 0xAA);
    if (password) {
        const auto digest = requestDigest(bytes(), password);
        std::copy(digest.begin(), digest.end(), &bytes_[field::digest]);
    }
}

std::array<uint8_t, kDigestSize> requestDigest(std::span<const uint8_t> packet, const char* password)
{
    static const uint8_t zeroDigest[kDigestSize] = {};
    Md5 md5;
    // Bytes 22 to 37 are skipped and zeros hashed instead, so the result does not depend on what
    // the field holds at the time.
    md5.update(packet.first(field::digest));
    md5.update(zeroDigest);
    md5.update(packet.subspan(field::digest + kDigestSize));
    md5.update({reinterpret_cast<const uint8_t*>(password), std::strlen(password)});
    return md5.finish();
}

bool isPacket(std::span<const uint8_t> datagram)
{
    return datagram.size() >= kHeaderSize && readBig32(&datagram[field::magic]) == kMagic;
}

uint16_t packetType(std::span<const uint8_t> packet)
{
    return readBig16(&packet[field::type]);
}

Mac packetMac(std::span<const uint8_t> packet)
{
    Mac mac;
    std::copy_n(&packet[field::mac], kMacSize, mac.begin());
    return mac;
}

void forEachOption(std::span<const uint8_t> packet, const std::function<bool(const Option&)>& visit)
{
    if (packet.size() < kHeaderSize)
        return;
    // The smaller of the claimed and the received size wins: a 60-byte datagram claiming 100
    // option bytes is walked to 60, not 154.
    const size_t end = std::min(packet.size(), kHeaderSize + readBig16(&packet[field::optionsLength]));
    size_t at = kHeaderSize;
    while (at < end) {
        // An id of 0 cannot be an option here, so alignment gaps are skipped without computing
        // offsets.
        if (packet[at] == 0) {
            ++at;  // a byte of padding
            continue;
        }
        if (end - at < sizeof(NodixOptDesc))
            return;
        const NodixOptDesc desc{packet[at], packet[at + 1], packet[at + 2], packet[at + 3]};
        const size_t dataStart = at + sizeof desc;
        if (end - dataStart < desc.length)
            return;
        // The data is a view into packet and lives no longer than it.
        if (!visit(Option{desc, packet.subspan(dataStart, desc.length)}))
            return;
        at = dataStart + desc.length;
    }
}

}  // namespace nodix
