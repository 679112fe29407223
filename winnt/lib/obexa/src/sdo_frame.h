#pragma once

// SDO frames: command bytes, answer classes, abort codes and the byte
// layout (command byte, multiplexer in bytes 1-3, data or a little-endian
// 32-bit size in bytes 4-7, or seven data bytes in a segment).

#include <array>
#include <cstdint>

namespace obexa::sdo {

constexpr int32_t kFrameLength = 8;

struct Frame {
    std::array<uint8_t, 8> data{};
    uint8_t length = kFrameLength;  // length code plus the remote-request bit
};

// Classes of a command byte (its top three bits), as a client reads the
// server's answers; an abort is the same class from either side.
constexpr uint8_t kClassMask = 0xE0;
constexpr uint8_t kUploadSegmentResponse = 0x00;
constexpr uint8_t kDownloadSegmentResponse = 0x20;
constexpr uint8_t kInitiateUploadResponse = 0x40;
constexpr uint8_t kInitiateDownloadResponse = 0x60;
constexpr uint8_t kClassAbort = 0x80;

// Classes of a client's requests, as a server reads them; the upload
// requests' classes are their command bytes below.
constexpr uint8_t kDownloadSegmentRequest = 0x00;
constexpr uint8_t kInitiateDownloadRequest = 0x20;
constexpr uint8_t kBlockUploadRequest = 0xA0;
constexpr uint8_t kBlockDownloadRequest = 0xC0;

constexpr uint8_t commandClass(const Frame& frame)
{
    return frame.data[0] & kClassMask;
}
// An abort, told by its class. Not for block segments, whose sequence
// numbers fill the class bits: an abort among them is byte 0 0x80 exactly.
constexpr bool isAbort(const Frame& frame)
{
    return commandClass(frame) == kClassAbort;
}

// Bits of command bytes.
constexpr uint8_t kToggle = 0x10;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kSizeIndicated = 0x01;
constexpr uint8_t kLastSegment = 0x01;

// Client command bytes.
constexpr uint8_t kInitiateUploadRequest = 0x40;
constexpr uint8_t kUploadSegmentRequest = 0x60;
constexpr uint8_t kExpeditedDownloadSized = 0x23;
constexpr uint8_t kExpeditedDownloadUnsized = 0x22;
constexpr uint8_t kSegmentedDownloadSized = 0x21;
constexpr uint8_t kSegmentedDownloadUnsized = 0x20;
constexpr uint8_t kAbortCommand = 0x80;

// Server command bytes.
constexpr uint8_t kInitiateDownloadAnswer = 0x60;
constexpr uint8_t kDownloadSegmentAnswer = 0x20;
constexpr uint8_t kExpeditedUploadSized = 0x43;
constexpr uint8_t kExpeditedUploadUnsized = 0x42;
constexpr uint8_t kSegmentedUploadSized = 0x41;
constexpr uint8_t kSegmentedUploadUnsized = 0x40;

// Abort codes the library sends.
constexpr uint32_t kAbortToggle = 0x05030000;
constexpr uint32_t kAbortTimeout = 0x05040000;
constexpr uint32_t kAbortBadCommand = 0x05040001;
constexpr uint32_t kAbortBlockSize = 0x05040002;
constexpr uint32_t kAbortSequence = 0x05040003;
constexpr uint32_t kAbortCrc = 0x05040004;
constexpr uint32_t kAbortOutOfMemory = 0x05040005;
constexpr uint32_t kAbortLocalControl = 0x08000021;
constexpr uint32_t kAbortProviderRefused = 0x08000020;
constexpr uint32_t kAbortConsumerRefused = 0x080000FF;

// Bytes moved in a segment: 7 less the unused count in bits 1-3.
constexpr int32_t segmentDataCount(uint8_t command)
{
    return 7 - ((command >> 1) & 7);
}
constexpr uint8_t segmentUnusedBits(int32_t count)
{
    return static_cast<uint8_t>((7 - count) << 1);
}
// Bytes of an expedited frame: 4 less the unused count in bits 2-3 when
// the size is indicated, else all 4.
constexpr int32_t expeditedDataCount(uint8_t command)
{
    return (command & kSizeIndicated) ? 4 - ((command >> 2) & 3) : 4;
}
// Command byte of an expedited frame of count bytes with the size indicated;
// computed in 8 bits as peers expect, whatever the count.
constexpr uint8_t expeditedSized(uint8_t base, int32_t count)
{
    return static_cast<uint8_t>(((4 - count) << 2) | base);
}

// Multiplexer of a frame's bytes 1-3: index | subindex << 16.
constexpr uint32_t muxOf(const Frame& frame)
{
    return uint32_t(frame.data[1]) | uint32_t(frame.data[2]) << 8 | uint32_t(frame.data[3]) << 16;
}

constexpr uint32_t readLe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
constexpr void writeLe32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}
constexpr uint16_t readLe16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
constexpr void writeLe16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// A frame of command byte and multiplexer (index low, index high, subindex).
constexpr Frame commandFrame(uint8_t command, uint32_t mux)
{
    Frame frame;
    frame.data[0] = command;
    frame.data[1] = static_cast<uint8_t>(mux);
    frame.data[2] = static_cast<uint8_t>(mux >> 8);
    frame.data[3] = static_cast<uint8_t>(mux >> 16);
    return frame;
}

constexpr Frame abortFrame(uint32_t mux, uint32_t code)
{
    Frame frame = commandFrame(kAbortCommand, mux);
    writeLe32(&frame.data[4], code);
    return frame;
}

}  // namespace obexa::sdo
