#include "faultor/pattern.h"

#include "faultor/vylan_binding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace faultor {

VYLAN_RESULT GenerateBitstream(PatternRecord& pattern, const VylanBinding& binding, bool showIfs)
{
    FrameLayout layout{};
    const VYLAN_RESULT result = binding.BindCanFormatFrame(&pattern.frame, &layout, pattern.ecc);
    if (result != VYLAN_SUCCESS)
        return result;
    layout.bit_count = uint8_t(std::min<unsigned>(layout.bit_count, kPatternBits));
    if (showIfs) {
        const unsigned end = std::min<unsigned>(layout.bit_count + 3u, kPatternBits);
        for (unsigned n = layout.bit_count; n < end; ++n)
            setBitOf(layout.bits, n, true);
        layout.bit_count = uint8_t(end);
    }
    pattern.layout = layout;
    std::memcpy(pattern.bits.data(), layout.bits, pattern.bits.size());
    pattern.forceRecessive = {};
    pattern.length = layout.bit_count;
    pattern.first = 0;
    pattern.last = pattern.length > 0 ? pattern.length - 1 : 0;
    pattern.layoutValid = 1;
    return VYLAN_SUCCESS;
}

void FillPattern(PatternRecord& pattern, uint8_t fill)
{
    pattern.length = std::min(pattern.last + 1, kPatternBits);
    pattern.first = 0;
    pattern.bits.fill(fill);
    std::memset(pattern.layout.bits, fill, sizeof pattern.layout.bits);
    std::memset(pattern.layout.stuff_flags, 0, sizeof pattern.layout.stuff_flags);
    pattern.forceRecessive = {};
    pattern.frame.len = 0;
    pattern.layout.bit_count = 0;
    pattern.layoutValid = 0;
}

void ResetPatternRange(PatternRecord& pattern, int n, uint8_t fill)
{
    pattern.first = 0;
    pattern.last = n > 0 ? uint32_t(std::min<int>(n, kPatternBits) - 1) : 0;
    FillPattern(pattern, fill);
}

void AddPatternBit(PatternRecord& pattern)
{
    if (pattern.length >= kPatternBits)
        return;
    setBitOf(pattern.bits.data(), pattern.length, true);
    setBitOf(pattern.layout.bits, pattern.length, true);
    if (pattern.length > 0 && pattern.last == pattern.length - 1)
        ++pattern.last;
    ++pattern.length;
}

void RemovePatternBit(PatternRecord& pattern)
{
    if (pattern.length == 0)
        return;
    if (pattern.last == pattern.length - 1 && pattern.last > 0)
        --pattern.last;
    --pattern.length;
    pattern.first = std::min(pattern.first, pattern.last);
}

uint32_t SetPatternFirst(PatternRecord& pattern, int first)
{
    pattern.first = uint32_t(std::clamp<int>(first, 0, int(pattern.last)));
    return pattern.first;
}

uint32_t SetPatternLast(PatternRecord& pattern, int last)
{
    pattern.last = uint32_t(std::clamp<int>(last, int(pattern.first), kPatternBits - 1));
    return pattern.last;
}

bool TogglePatternBit(PatternRecord& pattern, MouseButton button, int x, int y)
{
    const uint32_t length = std::min(pattern.length, kPatternBits);
    for (unsigned n = 0; n < length; ++n) {
        if (!pattern.cells[n].contains(x, y))
            continue;
        if (button == MouseButton::Left) {
            setBitOf(pattern.bits.data(), n, !pattern.bit(n));
            if (pattern.forceRecessiveInUse && !pattern.bit(n))
                setBitOf(pattern.forceRecessive.data(), n, false);
        } else if (pattern.dontCareInUse) {
            setBitOf(pattern.dontCare.data(), n, !bitOf(pattern.dontCare.data(), n));
        } else if (pattern.forceRecessiveInUse) {
            setBitOf(pattern.bits.data(), n, true);
            setBitOf(pattern.forceRecessive.data(), n, !bitOf(pattern.forceRecessive.data(), n));
        }
        return true;
    }
    return false;
}

void CopyPattern(const PatternRecord& from, PatternRecord& to)
{
    to.bits = from.bits;
    to.length = from.length;
    to.first = from.first;
    to.last = from.last;
    to.layout = from.layout;
    to.frame = from.frame;
    to.ecc = from.ecc;
    to.cells = from.cells;
    to.layoutValid = from.layoutValid;
}

void SwapPatterns(PatternRecord& a, PatternRecord& b)
{
    PatternRecord temporary;
    CopyPattern(a, temporary);
    CopyPattern(b, a);
    CopyPattern(temporary, b);
}

void ClampPattern(PatternRecord& pattern)
{
    pattern.length = std::min(pattern.length, kPatternBits);
    pattern.first = std::min(pattern.first, kPatternBits - 1);
    pattern.last = std::min(pattern.last, kPatternBits - 1);
    pattern.first = std::min(pattern.first, pattern.last);
    FrameLayout& layout = pattern.layout;
    layout.bit_count = uint8_t(std::min<unsigned>(layout.bit_count, kPatternBits));
    const auto clampPosition = [&](uint8_t& position) {
        if (position > layout.bit_count)
            position = 0;
    };
    for (uint8_t* position :
         {&layout.pos_id, &layout.pos_id_ext, &layout.pos_rtr, &layout.pos_control, &layout.pos_dlc, &layout.pos_crc,
          &layout.pos_crc_delimiter, &layout.pos_ack, &layout.pos_eof, &layout.pos_intermission})
        clampPosition(*position);
    for (uint8_t& position : layout.pos_data)
        clampPosition(position);
}

double bitWidth(int imageWidth, uint32_t length)
{
    return length == 0 ? 0.0 : double(imageWidth - 20) / double(length);
}

int bitX(double width, uint32_t bit)
{
    return int(std::lround(width * bit + 10));
}

void LayoutPatternCells(PatternRecord& pattern, int imageWidth)
{
    const uint32_t length = std::min(pattern.length, kPatternBits);
    const double width = bitWidth(imageWidth, length);
    pattern.cells = {};
    for (uint32_t n = 0; n < length; ++n) {
        const int left = bitX(width, n);
        pattern.cells[n] = CellRect{left, kLevelTop, bitX(width, n + 1) - left, kLevelBottom - kLevelTop};
    }
}

QByteArray TxPatternFileBytes(const PatternRecord& pattern, int tq)
{
    QByteArray bytes;
    const uint32_t length = std::min(pattern.length, kPatternBits);
    bytes.reserve(int(length) * tq);
    for (uint32_t n = 0; n < length; ++n)
        bytes.append(tq, pattern.bit(n) ? '1' : '0');
    return bytes;
}

void FillConfigPatterns(EIU_CONFIG& config, const PatternRecord& trigger, const PatternRecord& tx, bool destuffed)
{
    std::memset(config.trigger_pattern, 0, sizeof config.trigger_pattern);
    std::memset(config.trigger_compare_mask, 0, sizeof config.trigger_compare_mask);
    std::memset(config.tx_pattern, 0, sizeof config.tx_pattern);
    std::memset(config.tx_force_recessive, 0, sizeof config.tx_force_recessive);
    uint32_t d = 0;
    for (uint32_t b = tx.first; b <= tx.last && b < kPatternBits; ++b, ++d) {
        setBitOf(config.tx_pattern, d, tx.bit(b));
        setBitOf(config.tx_force_recessive, d, bitOf(tx.forceRecessive.data(), b));
    }
    config.tx_bit_count = d;
    d = 0;
    for (int b = int(std::min(trigger.last, kPatternBits - 1)); b >= int(trigger.first); --b) {
        if (destuffed && trigger.stuffBit(unsigned(b)))
            continue;
        setBitOf(config.trigger_pattern, d, trigger.bit(unsigned(b)));
        setBitOf(config.trigger_compare_mask, d, !bitOf(trigger.dontCare.data(), unsigned(b)));
        ++d;
    }
}

}  // namespace faultor
