#pragma once

// Block transfer frames: blocks of up to 127 numbered segments of 7 bytes,
// one acknowledgement per block, an end frame that tells the bytes of the
// last segment and may carry a CRC over the data.

#include "sdo_frame.h"

namespace obexa::sdo {

constexpr int32_t kMaxBlockSize = 127;
constexpr int32_t kSegmentBytes = 7;

// Initiate frames (client block download request, server block upload
// response: 0xC0; client block upload request, server block download
// response: 0xA0) with their option bits.
constexpr uint8_t kBlockInitiateDownload = 0xC0;
constexpr uint8_t kBlockInitiateUpload = 0xA0;
constexpr uint8_t kBlockCrc = 0x04;
constexpr uint8_t kBlockSizeIndicated = 0x02;
constexpr uint8_t kBlockStartUpload = 0xA3;
constexpr uint8_t kBlockAcknowledge = 0xA2;
constexpr uint8_t kBlockEnd = 0xC1;
constexpr uint8_t kBlockEndAnswer = 0xA1;
// The frames a side expects match under these masks, which leave out the
// option bits.
constexpr uint8_t kBlockCommandMask = 0xE3;
constexpr uint8_t kBlockEndMask = 0xE1;
constexpr uint8_t kBlockUploadAnswerMask = 0xE1;

// Segment byte 0: the sequence number, 0x80 on the segment that ends the data.
constexpr uint8_t kLastSegmentOfData = 0x80;
constexpr uint8_t kSequenceMask = 0x7F;

// Byte 4 of a block upload request and of a block download response.
constexpr int kBlockSizeByte = 4;

constexpr bool commandMatches(const Frame& frame, uint8_t mask, uint8_t expected)
{
    return (frame.data[0] & mask) == expected;
}
// As commandMatches, for the frames that must also be of full length.
constexpr bool fullFrameMatches(const Frame& frame, uint8_t mask, uint8_t expected)
{
    return frame.length == kFrameLength && commandMatches(frame, mask, expected);
}

// Bytes of the last segment, as the end frame tells them in bits 2-4.
constexpr int32_t endFrameDataCount(uint8_t command)
{
    return 7 - ((command >> 2) & 7);
}
constexpr uint8_t endFrameCommand(int32_t lastSegmentBytes)
{
    return static_cast<uint8_t>(kBlockEnd | (7 - lastSegmentBytes) << 2);
}

}  // namespace obexa::sdo
