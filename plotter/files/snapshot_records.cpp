/*
 * Converts snapshot headers and curve records between structs and fixed byte layouts, with each
 * field at a set offset. Encoder and decoder must agree on offset and width, so a change to one
 * needs the same change in the other. The encoders clear the output first and then place the
 * fields; the decoders fill just the fields their layout has and leave the rest at the struct's
 * defaults. Buffers belong to the caller and must have the full size of the layout, as no length
 * is checked here except the header size that selects a format.
 */
#include "files/snapshot_records.h"

#include <algorithm>
#include <bit>
#include <cstring>

// put and get copy bytes without swapping, so a big-endian build has to stop here instead of
// producing a different format.
static_assert(std::endian::native == std::endian::little, "snapshot records are little-endian");

namespace {

// The width written is that of T, which makes the type of a struct member part of the format:
// widening a 32-bit member would overwrite the field after it. memcpy also allows offsets that are
// not aligned for T.
template <typename T>
void put(std::uint8_t* out, std::size_t offset, T value)
{
    std::memcpy(out + offset, &value, sizeof value);
}

// The type cannot be deduced, so each call names it; it must have the width that put wrote at that
// offset.
template <typename T>
T get(const std::uint8_t* in, std::size_t offset)
{
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

// A zero-terminated text in a field of width bytes (at most width − 1 characters).
void putText(std::uint8_t* out, std::size_t offset, std::size_t width, const std::string& text)
{
    // Writes no terminator itself but relies on the encoder having cleared the buffer. In a field
    // of 20 bytes a text of 25 characters keeps 19, and the last byte stays zero.
    std::copy_n(text.data(), std::min(text.size(), width - 1), out + offset);
}

std::string getText(const std::uint8_t* in, std::size_t offset, std::size_t width)
{
    const auto* begin = reinterpret_cast<const char*>(in + offset);
    // Stops at the first zero or at width - 1 characters, so a field without a terminator cannot
    // run into its neighbour.
    return std::string(begin, strnlen(begin, width - 1));
}

// Uses 26 bytes. The axes start at 32 and 64, so six bytes after each remain zero.
void putAxis(std::uint8_t* out, std::size_t offset, const CustomAxisSetting& axis)
{
    put(out, offset, axis.min);
    put(out, offset + 8, axis.max);
    put(out, offset + 16, axis.step);
    out[offset + 24] = axis.show ? 1 : 0;
    out[offset + 25] = axis.grid ? 1 : 0;
}

CustomAxisSetting getAxis(const std::uint8_t* in, std::size_t offset)
{
    return {get<double>(in, offset), get<double>(in, offset + 8), get<double>(in, offset + 16), in[offset + 24] != 0,
            in[offset + 25] != 0};
}

}  // namespace

void encodeSnapshotHeader(const SnapshotHeader& h, std::uint8_t* out)
{
    std::memset(out, 0, kSnapshotHeaderSize);
    put(out, 0, h.type);
    put(out, 4, h.headerSize);
    put(out, 8, h.runStart);
    put(out, 16, h.latestRunTime);
    put(out, 24, h.plotSize);
    put(out, 28, h.curveCount);
    putAxis(out, 32, h.axes[0]);
    putAxis(out, 64, h.axes[1]);
}

SnapshotHeader decodeSnapshotHeader(const std::uint8_t* in, std::size_t size)
{
    SnapshotHeader h;
    h.type = get<std::uint32_t>(in, 0);
    h.headerSize = get<std::uint32_t>(in, 4);
    h.runStart = get<double>(in, 8);
    h.latestRunTime = get<double>(in, 16);
    // Shorter headers end before these fields, so reading them depends on the size: below the
    // second format the plot size and curve count keep their defaults, below the newest one the
    // axes do.
    if (size >= kSnapshotHeaderSizeV2) {
        h.plotSize = get<std::uint32_t>(in, 24);
        h.curveCount = get<std::uint32_t>(in, 28);
    }
    if (size >= kSnapshotHeaderSize) {
        h.axes[0] = getAxis(in, 32);
        h.axes[1] = getAxis(in, 64);
    }
    return h;
}

void encodeSnapshotCurveRecord(const SnapshotCurveRecord& r, std::uint8_t* out)
{
    // Clears gaps between fields, such as bytes 548 to 551 before the scale, and provides the
    // zeros that end the texts.
    std::memset(out, 0, kSnapshotCurveRecordSize);
    put(out, 0, r.recordType);
    put(out, 4, r.recordSize);
    // The four texts lie back to back, each offset being the previous one plus its width: 8 + 20 =
    // 28, 28 + 203 = 231, 231 + 33 = 264, 264 + 256 = 520. Changing one width moves everything
    // behind it.
    putText(out, 8, 20, r.colorName);
    putText(out, 28, 203, r.bitrateName);
    putText(out, 231, 33, r.netText);
    putText(out, 264, 256, r.name);
    put(out, 520, r.net);
    put(out, 524, r.bitrateWord);
    put(out, 528, r.canId);
    put(out, 532, r.pos);
    put(out, 536, r.dataType);
    put(out, 540, r.maskLow);
    put(out, 544, r.byteOrder);
    put(out, 552, r.scale);
    put(out, 560, r.offset);
    putText(out, 568, 256, r.unit);
    put(out, 824, r.style);
    put(out, 828, r.enable);
    put(out, 832, r.count);
    put(out, 836, r.flags);
    put(out, 840, r.valueMin);
    put(out, 848, r.valueMax);
    put(out, 856, r.rawMin);
    put(out, 864, r.rawMax);
    put(out, 872, r.axis);
    // The upper half of the mask sits apart from the lower half at 540; fillRow joins the two
    // again.
    put(out, 876, r.maskHigh);
    std::memcpy(out + 880, r.bitrateRecord.data(), r.bitrateRecord.size());
}

SnapshotCurveRecord decodeSnapshotCurveRecord(const std::uint8_t* in)
{
    SnapshotCurveRecord r;
    r.recordType = get<std::uint32_t>(in, 0);
    r.recordSize = get<std::uint32_t>(in, 4);
    r.colorName = getText(in, 8, 20);
    r.bitrateName = getText(in, 28, 203);
    r.netText = getText(in, 231, 33);
    r.name = getText(in, 264, 256);
    r.net = get<std::int32_t>(in, 520);
    r.bitrateWord = get<std::uint32_t>(in, 524);
    r.canId = get<std::uint32_t>(in, 528);
    r.pos = get<std::int32_t>(in, 532);
    r.dataType = get<std::int32_t>(in, 536);
    r.maskLow = get<std::uint32_t>(in, 540);
    r.byteOrder = get<std::int32_t>(in, 544);
    r.scale = get<double>(in, 552);
    r.offset = get<double>(in, 560);
    r.unit = getText(in, 568, 256);
    r.style = get<std::int32_t>(in, 824);
    r.enable = get<std::int32_t>(in, 828);
    r.count = get<std::uint32_t>(in, 832);
    r.flags = get<std::uint32_t>(in, 836);
    r.valueMin = get<double>(in, 840);
    r.valueMax = get<double>(in, 848);
    r.rawMin = get<double>(in, 856);
    r.rawMax = get<double>(in, 864);
    r.axis = get<std::int32_t>(in, 872);
    r.maskHigh = get<std::uint32_t>(in, 876);
    std::memcpy(r.bitrateRecord.data(), in + 880, r.bitrateRecord.size());
    return r;
}

// The oldest layout has no bit rate name, net text, mask, flags, ranges or axis, so these keep
// their defaults. Compared with the current layout, the fields from colour name to data type lie
// 16 bytes later, those from scale to style 8 bytes later.
SnapshotCurveRecord decodeSnapshotCurveRecordV1(const std::uint8_t* in)
{
    SnapshotCurveRecord r;
    r.recordType = get<std::uint32_t>(in, 0);
    r.recordSize = get<std::uint32_t>(in, 4);
    r.colorName = getText(in, 24, 20);
    r.name = getText(in, 280, 256);
    r.net = get<std::int32_t>(in, 536);
    r.bitrateWord = get<std::uint32_t>(in, 540);
    r.canId = get<std::uint32_t>(in, 544);
    r.pos = get<std::int32_t>(in, 548);
    r.dataType = get<std::int32_t>(in, 552);
    r.byteOrder = get<std::int32_t>(in, 556);
    r.scale = get<double>(in, 560);
    r.offset = get<double>(in, 568);
    r.unit = getText(in, 576, 256);
    r.style = get<std::int32_t>(in, 832);
    r.count = get<std::uint32_t>(in, 836);
    // This layout stores no enable field; its curves count as switched on.
    r.enable = 1;
    return r;
}
