#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The messages between a client (libvylan, a test) and the driver host on a
// device socket. Every message starts with one 32-byte header, little-endian,
// followed by a payload: a request carries its input bytes, a completion the
// bytes the driver returned. Requests carry an id chosen by the client, so
// several requests may be in flight per connection and complete in any order.
namespace wdf::wire {

enum class Kind : uint32_t {
    Create = 1,  // payload: the file name after the device name ("" or "\2A")
    DeviceControl = 2,  // payload: input bytes; outputLength: room for output
    Close = 3,  // cleans up and closes fileId once its requests have ended
    HostControl = 4,  // controlCode: a HostCommand, for tests and tools
    Completion = 0x80,  // status; payload: the information bytes
};

enum class HostCommand : uint32_t {
    Suspend = 1,  // the board goes to D3 and its requests stop
    Resume = 2,  // back to D0
    SurpriseRemoval = 3,  // the board disappears; its files keep only close
    // On the host's control socket; payload: the board's instance path below
    // the registry's Enum key ("ROOT\PHANTBUS\0000"). The board goes as at
    // shut-down and is added again from the registry, unless it is disabled.
    RestartBoard = 4,
};

struct MessageHeader {
    uint32_t kind = 0;
    uint32_t requestId = 0;
    uint32_t fileId = 0;  // assigned by the host in a Create completion
    uint32_t controlCode = 0;
    uint32_t inputLength = 0;  // payload bytes of a request
    uint32_t outputLength = 0;  // request: room for output; completion: payload bytes
    uint32_t status = 0;  // completion: the driver's NTSTATUS
    uint32_t information = 0;  // completion: bytes the driver reports done (sent or returned)
};

constexpr size_t kHeaderSize = 32;
static_assert(sizeof(MessageHeader) == kHeaderSize);
static_assert(offsetof(MessageHeader, requestId) == 4 && offsetof(MessageHeader, fileId) == 8 &&
              offsetof(MessageHeader, controlCode) == 12 && offsetof(MessageHeader, inputLength) == 16 &&
              offsetof(MessageHeader, outputLength) == 20 && offsetof(MessageHeader, status) == 24 &&
              offsetof(MessageHeader, information) == 28);

// No request buffer may exceed this; a larger one ends the connection.
constexpr uint32_t kMaxPayload = 64u << 20;

using EncodedHeader = std::array<uint8_t, kHeaderSize>;

inline EncodedHeader encode(const MessageHeader& header)
{
    const uint32_t fields[] = {header.kind,        header.requestId,    header.fileId, header.controlCode,
                               header.inputLength, header.outputLength, header.status, header.information};
    EncodedHeader bytes{};
    for (size_t i = 0; i < 8; ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(fields[i] >> (8 * b));
    return bytes;
}

inline MessageHeader decode(const uint8_t* bytes)
{
    uint32_t fields[8];
    for (size_t i = 0; i < 8; ++i) {
        fields[i] = 0;
        for (size_t b = 0; b < 4; ++b)
            fields[i] |= uint32_t(bytes[i * 4 + b]) << (8 * b);
    }
    return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
}

// The socket of device CAN<net in hex> ("CAN2A" for net 42).
inline std::string deviceSocketName(unsigned net)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string name = "CAN";
    if (net >= 16)
        name += digits[(net >> 4) & 0xF];
    name += digits[net & 0xF];
    return name;
}

}  // namespace wdf::wire

namespace wdf::wire {

// In the runtime folder: the lock the running host holds, and its event log.
constexpr const char* kHostLockFile = "phantbusd.lock";
constexpr const char* kEventLogFile = "phantbusd.log";
// Where the host takes commands that concern no single device.
constexpr const char* kHostControlSocket = "phantbusd.ctl";

}  // namespace wdf::wire
