#pragma once

#include "vylan/eiu.h"
#include "vylan/vylan.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace faultor {

class VylanBinding;

constexpr unsigned kPatternBits = 160;
using BitArray = std::array<uint8_t, 20>;

inline bool bitOf(const uint8_t* bits, unsigned n)
{
    return n < kPatternBits && ((bits[n / 8] >> (n % 8)) & 1);
}
inline void setBitOf(uint8_t* bits, unsigned n, bool value)
{
    if (n >= kPatternBits)
        return;
    if (value)
        bits[n / 8] = uint8_t(bits[n / 8] | (1u << (n % 8)));
    else
        bits[n / 8] = uint8_t(bits[n / 8] & ~(1u << (n % 8)));
}

// One bit's cell in the last drawn waveform, in image pixels.
struct CellRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A pattern of up to 160 bits (1 recessive) with its window [first, last],
// the frame it was generated from and the flags the two editors use.
struct PatternRecord {
    BitArray bits{};
    BitArray dontCare{};
    BitArray forceRecessive{};
    uint32_t dontCareInUse = 0;
    uint32_t forceRecessiveInUse = 0;
    uint32_t length = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    FrameLayout layout{};
    CMSG frame{};
    uint32_t ecc = 0;
    std::array<CellRect, kPatternBits> cells{};
    uint32_t layoutValid = 0;

    bool bit(unsigned n) const { return bitOf(bits.data(), n); }
    bool stuffBit(unsigned n) const { return bitOf(layout.stuff_flags, n); }
};

// "Generate Bitstream": the frame laid out by the library; 0 or the
// library's result (the pattern unchanged then).
VYLAN_RESULT GenerateBitstream(PatternRecord& pattern, const VylanBinding& binding, bool showIfs);

// "Dominant" (0x00) and "Recessive" (0xFF): Last + 1 bits of the fill.
void FillPattern(PatternRecord& pattern, uint8_t fill);
// n bits of the fill with the window over all of them.
void ResetPatternRange(PatternRecord& pattern, int n, uint8_t fill);
// "+" and "-".
void AddPatternBit(PatternRecord& pattern);
void RemovePatternBit(PatternRecord& pattern);
// "First:" and "Last:"; each returns the value taken (never past the other).
uint32_t SetPatternFirst(PatternRecord& pattern, int first);
uint32_t SetPatternLast(PatternRecord& pattern, int last);

// Double-click at (x, y) of the image: left (button 0) flips the bit,
// right (button 1) flips its don't-care or force-recessive flag. True
// when a cell was hit.
enum class MouseButton { Left, Right };
bool TogglePatternBit(PatternRecord& pattern, MouseButton button, int x, int y);

// Copies what the two editors exchange (not the flags, which stay with
// their pattern).
void CopyPattern(const PatternRecord& from, PatternRecord& to);
void SwapPatterns(PatternRecord& a, PatternRecord& b);

// Brings values read from outside into the data model: length at most 160,
// First and Last at most 159 with First <= Last, layout positions beyond
// the bit count to 0.
void ClampPattern(PatternRecord& pattern);

// Waveform geometry shared by the renderer and the hit test.
constexpr int kWaveformHeight = 80;
constexpr int kLevelTop = 20;
constexpr int kLevelBottom = 55;
double bitWidth(int imageWidth, uint32_t length);
int bitX(double bitWidth, uint32_t bit);
// The cell rectangles of every bit at the given image width.
void LayoutPatternCells(PatternRecord& pattern, int imageWidth);

// The TX pattern as a .txp file: every bit as '1' or '0', tq times.
QByteArray TxPatternFileBytes(const PatternRecord& pattern, int tq);

// Copies the patterns' windows into the configuration: the TX window first
// bit first, the trigger window newest bit first (stuff bits of the trigger
// frame left out when matching destuffed).
void FillConfigPatterns(EIU_CONFIG& config, const PatternRecord& trigger, const PatternRecord& tx, bool destuffed);

}  // namespace faultor
