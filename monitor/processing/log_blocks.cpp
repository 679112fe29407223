// Encoding of the VYLAN and system records that log records embed.
#include <algorithm>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

// Writes up to byte 28 of out, which the caller provides. The offsets are spelled out here and
// again in decodeLogInterfaceStatus, so a change to one must be made in both or values come back
// from the wrong place.
void encodeLogInterfaceStatus(const LogInterfaceStatus& s, std::uint8_t* out)
{
    le::putU16(out + 0, s.hardwareVersion);
    le::putU16(out + 2, s.firmwareVersion);
    le::putU16(out + 4, s.driverVersion);
    le::putU16(out + 6, s.libraryVersion);
    le::putU32(out + 8, s.boardStatus);
    // Raw bytes, copied without a terminator or padding; the field has the 14 bytes from 12 up to
    // the feature flags at 26.
    std::copy(s.boardIdentifier.begin(), s.boardIdentifier.end(), out + 12);
    le::putU16(out + 26, s.featureFlags);
}

LogInterfaceStatus decodeLogInterfaceStatus(const std::uint8_t* in)
{
    LogInterfaceStatus s;
    s.hardwareVersion = le::getU16(in + 0);
    s.firmwareVersion = le::getU16(in + 2);
    s.driverVersion = le::getU16(in + 4);
    s.libraryVersion = le::getU16(in + 6);
    s.boardStatus = le::getU32(in + 8);
    std::copy_n(in + 12, s.boardIdentifier.size(), s.boardIdentifier.begin());
    s.featureFlags = le::getU16(in + 26);
    return s;
}

// Four 32-bit words, four single bytes, three more words and three single bytes bring the layout
// to offset 35, where the tail starts. decodeLogBitrateDetails reads the same offsets.
void encodeLogBitrateDetails(const LogBitrateDetails& d, std::uint8_t* out)
{
    le::putU32(out + 0, d.bitrateWord);
    le::putU32(out + 4, d.status);
    le::putU32(out + 8, d.nominalRate);
    le::putU32(out + 12, d.controllerClock);
    out[16] = d.controllerType;
    out[17] = d.tqBeforeSample;
    out[18] = d.tqAfterSample;
    out[19] = d.jumpWidth;
    le::putU32(out + 20, d.deviation);
    le::putU32(out + 24, d.flags);
    le::putU32(out + 28, d.dataRate);
    out[32] = d.dataTqBeforeSample;
    out[33] = d.dataTqAfterSample;
    out[34] = d.dataJumpWidth;
    // The tail is carried through byte for byte, so its contents survive a decode and encode
    // unchanged. Its length comes from the array, so out needs 35 bytes plus that size.
    std::copy(d.tail.begin(), d.tail.end(), out + 35);
}

LogBitrateDetails decodeLogBitrateDetails(const std::uint8_t* in)
{
    LogBitrateDetails d;
    d.bitrateWord = le::getU32(in + 0);
    d.status = le::getU32(in + 4);
    d.nominalRate = le::getU32(in + 8);
    d.controllerClock = le::getU32(in + 12);
    d.controllerType = in[16];
    d.tqBeforeSample = in[17];
    d.tqAfterSample = in[18];
    d.jumpWidth = in[19];
    d.deviation = le::getU32(in + 20);
    d.flags = le::getU32(in + 24);
    d.dataRate = le::getU32(in + 28);
    d.dataTqBeforeSample = in[32];
    d.dataTqAfterSample = in[33];
    d.dataJumpWidth = in[34];
    std::copy_n(in + 35, d.tail.size(), d.tail.begin());
    return d;
}

// The nominal bytes have the 8 places from offset 8 to 15, as the data bytes start at 16. The
// reserved word is written as held rather than zeroed, so a decoded selection encodes to the same
// value.
void encodeLogBitrateSelection(const LogBitrateSelection& s, std::uint8_t* out)
{
    le::putU16(out + 0, s.mode);
    le::putU16(out + 2, s.flags);
    le::putU32(out + 4, s.reserved);
    std::copy(s.nominal.begin(), s.nominal.end(), out + 8);
    std::copy(s.data.begin(), s.data.end(), out + 16);
}

LogBitrateSelection decodeLogBitrateSelection(const std::uint8_t* in)
{
    LogBitrateSelection s;
    s.mode = le::getU16(in + 0);
    s.flags = le::getU16(in + 2);
    s.reserved = le::getU32(in + 4);
    std::copy_n(in + 8, s.nominal.size(), s.nominal.begin());
    std::copy_n(in + 16, s.data.size(), s.data.begin());
    return s;
}

void encodeLogOsVersion(const LogOsVersion& v, std::uint8_t* out)
{
    le::putU32(out + 0, v.structureSize);
    le::putU32(out + 4, v.major);
    le::putU32(out + 8, v.minor);
    le::putU32(out + 12, v.build);
    le::putU32(out + 16, v.platform);
    // At most 127 bytes of the text are kept, and the field ends the record at 20 + 128 = 148
    // bytes.
    le::putText(out + 20, 128, v.servicePack);
}

LogOsVersion decodeLogOsVersion(const std::uint8_t* in)
{
    LogOsVersion v;
    v.structureSize = le::getU32(in + 0);
    v.major = le::getU32(in + 4);
    v.minor = le::getU32(in + 8);
    v.build = le::getU32(in + 12);
    v.platform = le::getU32(in + 16);
    v.servicePack = le::getText(in + 20, 128);
    return v;
}

// Picks single fields out of the raw information block and has no encoding counterpart here. The
// text fields lie back to back: 36 + 32 = 68, 68 + 16 = 84, 84 + 64 = 148 and 148 + 64 = 212,
// where the handle count follows. The block must therefore hold at least 214 bytes.
LogBoardInfoFields decodeLogBoardInfoFields(const LogInterfaceInformation& information)
{
    const std::uint8_t* in = information.data();
    LogBoardInfoFields f;
    f.netCount = in[29];
    f.firstNetOffset = in[30];
    f.description = le::getText(in + 36, 32);
    f.variant = le::getText(in + 68, 16);
    f.driverBuild = le::getText(in + 84, 64);
    f.libraryBuild = le::getText(in + 148, 64);
    f.openHandles = le::getU16(in + 212);
    return f;
}

// Only the exact word kBitrateWordFd is replaced, and only when the selection carries the
// listen-only flag. Any other word comes back unchanged even with that flag set, so applying the
// rule to its own result changes nothing more.
std::uint32_t applyListenOnlyFdRule(std::uint32_t bitrateWord, const LogBitrateSelection& selection)
{
    if (bitrateWord == kBitrateWordFd && (selection.flags & kBitrateSelectionListenOnly))
        return kBitrateWordFdListenOnly;
    return bitrateWord;
}

}  // namespace processing
