// The gateway's TCP records: big-endian fields, timed socket I/O and reading
// one whole record from the stream.
#pragma once

#include "context.h"

#include <cstddef>
#include <cstdint>

namespace vylaneth {

constexpr uint32_t kMagicCommand = 0x4345434D;  // "CECM"
constexpr uint32_t kMagicFromGateway = 0x4352584D;  // "CRXM"
constexpr uint32_t kMagicToGateway = 0x4354584D;  // "CTXM"

enum Command : uint32_t {
    ETHCMD_SET_BAUDRATE = 2,
    ETHCMD_GET_BAUDRATE = 3,
    ETHCMD_INFO = 4,
    ETHCMD_SESSION = 5,
    ETHCMD_KEEPALIVE = 6,
    ETHCMD_ID_ADD = 7,
    ETHCMD_ID_DELETE = 8,
    ETHCMD_SERIAL = 10,
    ETHCMD_RAW = 11,
    ETHCMD_SERVER_SEND_TIMEOUT = 12,
    ETHCMD_TIMESTAMP_FREQ = 13,
    ETHCMD_TIMESTAMP = 14,
    ETHCMD_FLUSH_RX = 15,
    ETHCMD_STATISTICS = 16,
    ETHCMD_CTRL_STATUS = 17,
    ETHCMD_BITRATE_DETAILS = 18,
    ETHCMD_SET_IOCTL22 = 19,
    ETHCMD_GET_IOCTL23 = 20,
};

enum FrameType : uint8_t {
    ETHFRAME_STD = 0,
    ETHFRAME_EXT = 15,
    ETHFRAME_TXECHO_STD = 5,
    ETHFRAME_TXECHO_EXT = 16,
    ETHFRAME_TXERR_STD = 12,
    ETHFRAME_TXERR_EXT = 17,
    ETHFRAME_EVENT = 13,
    ETHFRAME_EVENT_HI = 10,
    ETHFRAME_SPECIAL = 64,
};

constexpr uint32_t kKeepAliveWord = 0xAFFEBAFF;
constexpr uint32_t kFlushWord = 0x52464C53;  // "RFLS"
constexpr uint16_t kExtendedCommands = 0x800;

inline uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t get64(const uint8_t* p)
{
    return uint64_t(get32(p)) << 32 | get32(p + 4);
}
inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put32(uint8_t* p, uint32_t v)
{
    put16(p, uint16_t(v >> 16));
    put16(p + 2, uint16_t(v));
}
inline void put64(uint8_t* p, uint64_t v)
{
    put32(p, uint32_t(v >> 32));
    put32(p + 4, uint32_t(v));
}

// Command header offsets.
constexpr size_t kCmdSequence = 4, kCmdCode = 8, kCmdNet = 12, kCmdLength = 16, kCmdStatus = 20;

// Waits up to timeoutMs for the socket to take bytes: 0 on timeout, -1 on
// error, else the bytes sent. Notes lastSend.
long sendTimed(int timeoutMs, int socket, CanEthContext& context, const uint8_t* bytes, size_t length);
// Sends all of the bytes within timeoutMs: the bytes that went out.
size_t sendAllTimed(int timeoutMs, int socket, CanEthContext& context, const uint8_t* bytes, size_t length,
                    bool& failed);
// 0 on timeout, -1 on error or a closed peer, else the bytes read.
long recvTimed(int timeoutMs, int socket, uint8_t* buffer, size_t size);
// One whole CECM or CRXM record into a buffer of kCmdHeaderSize + kMaxPayload
// bytes: its size, 0 when nothing arrived in time, negative on error or a bad
// record. A CECM header comes back with code, net and length in host order,
// sequence and status as on the wire.
long recvGatewayFrame(CanEthContext& context, int socket, uint8_t* buffer, int timeoutMs);

}  // namespace vylaneth
