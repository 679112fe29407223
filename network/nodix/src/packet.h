#pragma once

// The wire format of the device configuration protocol: a 54-byte
// big-endian header followed by options, each aligned to 4 bytes from the
// start of the packet.

#include "nodix/nodix.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace nodix {

constexpr uint32_t kMagic = 0xAFFEBAFF;
constexpr uint16_t kProtocolVersion = 0x0200;
constexpr size_t kHeaderSize = 54;
constexpr size_t kMaxPacketSize = 512;
constexpr size_t kMacSize = 6;
constexpr size_t kDigestSize = 16;
constexpr uint16_t kDevicePort = 3677;
constexpr uint16_t kClientPort = 3678;

// Byte offsets of the header fields.
namespace field {
constexpr size_t magic = 0;
constexpr size_t version = 4;
constexpr size_t mac = 6;
constexpr size_t flags = 12;
constexpr size_t reserved = 14;
constexpr size_t type = 18;
constexpr size_t optionsLength = 20;
constexpr size_t digest = 22;
constexpr size_t text = 38;
constexpr size_t textSize = 16;
}  // namespace field
static_assert(field::mac + kMacSize == field::flags);
static_assert(field::digest + kDigestSize == field::text);
static_assert(field::text + field::textSize == kHeaderSize);
static_assert(sizeof(NodixOptDesc) == 4);
static_assert(sizeof(NodixVersion) == 6);

using Mac = std::array<uint8_t, kMacSize>;

uint16_t readBig16(const uint8_t* bytes);
uint32_t readBig32(const uint8_t* bytes);
void writeBig16(uint8_t* bytes, uint16_t value);
void writeBig32(uint8_t* bytes, uint32_t value);

// A request being built: header and options, never more than 512 bytes.
class Request {
public:
    // A zero header and no options.
    void clear();
    // Pads to the next multiple of 4 and appends the option; false (and the
    // request unchanged) when it would not fit into 512 bytes.
    bool appendOption(const NodixOptDesc& desc, const uint8_t* data);
    void makeDiscover();
    // Completes the header of a configuration request for the device; a
    // password (an empty one too) signs it with a digest.
    void makeConfigSet(const Mac& target, const char* password);

    std::span<const uint8_t> bytes() const { return {bytes_.data(), kHeaderSize + optionsLength()}; }
    uint16_t optionsLength() const { return readBig16(&bytes_[field::optionsLength]); }

private:
    void setHeader(uint16_t type, const char* text);

    std::array<uint8_t, kMaxPacketSize> bytes_{};
};

// The digest a signed request carries: MD5 over the packet with a zero
// digest field, followed by the password's bytes.
std::array<uint8_t, kDigestSize> requestDigest(std::span<const uint8_t> packet, const char* password);

// A received datagram that has a whole header with the magic.
bool isPacket(std::span<const uint8_t> datagram);
uint16_t packetType(std::span<const uint8_t> packet);
Mac packetMac(std::span<const uint8_t> packet);

struct Option {
    NodixOptDesc desc;
    std::span<const uint8_t> data;
};

// Calls visit for each option of a packet in order, until it returns false.
// The walk stays inside the options length and the datagram; an option
// running past either ends it.
void forEachOption(std::span<const uint8_t> packet, const std::function<bool(const Option&)>& visit);

}  // namespace nodix
