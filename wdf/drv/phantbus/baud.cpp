// Bit-rate words, extended records and bit timing of the virtual board.

#include "phantbus/baud.h"

#include "phantbus/boardrc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace phantbus {
namespace {

// The position is the rate's index in a bit-rate word, so the order must stay: index 2 is 500000.
constexpr uint32_t kRateTable[BAUD_TABLE_ENTRIES] = {
    1000000, 666666, 500000, 333333, 250000, 166666, 125000,  100000, 66666,
    50000,   33333,  20000,  12500,  10000,  800000, 1600000, 83333,
};

constexpr int64_t kClock = BOARD_CONTROLLER_CLOCK;
constexpr uint32_t kLargestRate = 0x0FFFFFFF;
constexpr uint32_t kBit28 = 0x10000000;

// ---------------------------------------------------------------- classic register value

// Field layout of the controller's bit-timing register.
constexpr uint32_t kRegPrescalerMask = 0x1FF;
constexpr uint32_t kRegUndoubled = 0x800;  // clear: the prescaler counts double
constexpr uint32_t kRegSeg1Shift = 12;
constexpr uint32_t kRegSeg1Mask = 0xF;
constexpr uint32_t kRegSeg2Shift = 20;
constexpr uint32_t kRegSeg2Mask = 0x7;
constexpr uint32_t kRegSjwShift = 25;
constexpr uint32_t kRegSjwMask = 0x3;
constexpr uint32_t kRegTripleSampling = 0x08000000;

// Takes real counts and stores each less one; callers must have checked the ranges, as nothing is
// masked here. Prescaler 4, segments 15 and 4 and jump width 1 give 0x0030E803 plus the
// VYLAN_BAUD_BTR marker.
uint32_t registerWord(uint32_t prescaler, uint32_t seg1, uint32_t seg2, uint32_t sjw)
{
    return VYLAN_BAUD_BTR | (prescaler - 1) | kRegUndoubled | (seg1 - 1) << kRegSeg1Shift |
           (seg2 - 1) << kRegSeg2Shift | (sjw - 1) << kRegSjwShift;
}

// ---------------------------------------------------------------- CAN FD timing word

// nominal or data phase: segment 1, prescaler, segment 2 and jump width, less one, a byte each.
uint32_t fdTimingWord(const BitTiming& timing)
{
    // Prescaler 2, segments 31 and 8 and jump width 8 give 0x0707011E, the 1000000 entry of
    // kFdNominal.
    return uint32_t(timing.tseg1 - 1) | uint32_t(timing.prescaler - 1) << 8 | uint32_t(timing.tseg2 - 1) << 16 |
           uint32_t(timing.sjw - 1) << 24;
}

// Every value must be non-zero and fit its field of the word; the jump
// width's top bit is where the nominal word carries its marker.
bool fdTimingFits(const BitTiming& timing)
{
    const auto fits = [](uint16_t value, uint16_t largest) { return value >= 1 && value <= largest; };
    return fits(timing.prescaler, 256) && fits(timing.tseg1, 256) && fits(timing.tseg2, 256) && fits(timing.sjw, 128);
}

// One phase decoded from its timing word; before includes the sync quantum, after is segment 2
// alone.
struct PhaseTiming {
    uint32_t rate;
    uint8_t before;
    uint8_t after;
    uint8_t sjw;
};

// Undoes fdTimingWord. For 0x0707011E the divisor is 2 * (31 + 8 + 1) = 80, so an 80 MHz clock
// would give 1000000. The jump width is masked with 0x7F to keep the nominal word's marker in bit
// 31 out of it.
PhaseTiming fdPhaseTiming(uint32_t word)
{
    const uint32_t seg1 = (word & 0xFF) + 1;
    const uint32_t prescaler = ((word >> 8) & 0xFF) + 1;
    const uint32_t seg2 = ((word >> 16) & 0xFF) + 1;
    const uint32_t sjw = ((word >> 24) & 0x7F) + 1;
    return {uint32_t(kClock / (prescaler * (seg1 + seg2 + 1))), uint8_t(seg1 + 1), uint8_t(seg2), uint8_t(sjw)};
}

// The CAN FD rates the board runs, as timing words.
constexpr uint32_t kNotAccepted = 0;

struct FdNominal {
    uint16_t index;
    uint32_t rate;
    uint32_t word;  // bit 31 added when set
    bool slow;  // 250 kbit/s takes the right-hand column of the data phase
};
constexpr FdNominal kFdNominal[] = {
    {0, 1000000, 0x0707011E, false},
    {2, 500000, 0x0F0F013E, false},
    {4, 250000, 0x0F0F033E, true},
};

// A data phase has two words because the choice depends on the nominal rate: word goes with
// 1000000 and 500000, wordSlow with 250000. A kNotAccepted word marks a pairing that is refused,
// such as index 20 with 250000.
struct FdData {
    uint16_t index;
    uint32_t rate;  // kNotAccepted: only by index
    uint32_t word;
    uint32_t wordSlow;
};
constexpr FdData kFdData[] = {
    {2, kNotAccepted, kNotAccepted, 0x0707031E}, {0, kNotAccepted, 0x0707011E, 0x0303030E},
    {17, 2000000, 0x0303010E, 0x01010306},       {18, 4000000, 0x01010106, 0x00000302},
    {19, 5000000, 0x01010104, 0x00000301},       {20, 8000000, 0x00000102, kNotAccepted},
    {21, 10000000, 0x00000101, kNotAccepted},
};

// Index mode compares only the low 16 bits of the value; numeric mode needs the exact rate, with
// no rounding to a neighbour.
const FdNominal* fdNominal(const BitrateSettingRecord& record)
{
    for (const FdNominal& entry : kFdNominal) {
        if (record.mode == VYLAN_BITRATE_MODE_INDEX ? entry.index == uint16_t(record.nominal.value)
                                                    : entry.rate == record.nominal.value)
            return &entry;
    }
    return nullptr;
}

uint32_t fdDataWord(const BitrateSettingRecord& record, const FdNominal& nominal)
{
    for (const FdData& entry : kFdData) {
        // Without the kNotAccepted test a numeric data rate of 0 would match the entries that can
        // be chosen only by index.
        const bool named = record.mode == VYLAN_BITRATE_MODE_INDEX
                               ? entry.index == uint16_t(record.data.value)
                               : entry.rate != kNotAccepted && entry.rate == record.data.value;
        if (named)
            return nominal.slow ? entry.wordSlow : entry.word;
    }
    return kNotAccepted;
}

// Produces both phase words or fails; modes without a data phase, such as NONE and BTR, end in the
// default case. Only the nominal word gets the VYLAN_BAUD_BTR marker. In the table modes data may
// already hold kNotAccepted when the call fails, so callers must look at the status first.
NTSTATUS fdWords(const BitrateSettingRecord& record, uint32_t& nominal, uint32_t& data)
{
    switch (record.mode) {
    case VYLAN_BITRATE_MODE_TIMING:
        if (!fdTimingFits(record.nominal.timing) || !fdTimingFits(record.data.timing))
            return STATUS_INVALID_PARAMETER;
        nominal = VYLAN_BAUD_BTR | fdTimingWord(record.nominal.timing);
        data = fdTimingWord(record.data.timing);
        return STATUS_SUCCESS;
    case VYLAN_BITRATE_MODE_INDEX:
    case VYLAN_BITRATE_MODE_NUMERIC: {
        const FdNominal* entry = fdNominal(record);
        if (!entry)
            return STATUS_INVALID_PARAMETER;
        nominal = VYLAN_BAUD_BTR | entry->word;
        data = fdDataWord(record, *entry);
        return data == kNotAccepted ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
    }
    case VYLAN_BITRATE_MODE_AUTO:
        return STATUS_NOT_IMPLEMENTED;
    default:
        return STATUS_INVALID_PARAMETER;
    }
}

uint32_t flagBits(uint16_t flags)
{
    return (flags & VYLAN_BITRATE_FLAG_LISTEN_ONLY ? VYLAN_BAUD_LISTEN_ONLY : 0) |
           (flags & VYLAN_BITRATE_FLAG_BIT28 ? kBit28 : 0);
}

// ---------------------------------------------------------------- timing search

struct Candidate {
    // The starting values lose to any real candidate. If the search finds none, this error remains
    // and baud_timing_from_rate refuses the rate, since rate / error is then 0.
    int64_t error = 1000000000;
    int64_t distance = 1000;
    int64_t prescaler = INT64_MAX;
    int64_t before = 0;  // t1: quanta between the sync quantum and the sample point, less one
    int64_t after = 0;  // t2: quanta after the sample point, less one
    int64_t achieved = 0;
};

// The later of two equally good candidates wins; a nearly as well placed
// sample point wins with a smaller prescaler.
bool replaces(const Candidate& candidate, const Candidate& best)
{
    // The rate error decides first; sample point and prescaler matter only between equal errors. A
    // candidate 9 points off with prescaler 4 thus beats one exactly on target with prescaler 8.
    if (candidate.error != best.error)
        return candidate.error < best.error;
    return candidate.distance <= best.distance || (candidate.distance < 10 && candidate.prescaler < best.prescaler);
}

// Tries bit lengths and prescalers exhaustively and keeps the best by replaces. With an 80 MHz
// clock and rate 500000, v = 19 means 20 quanta and prescaler 8; from jump width 2 on, after is 2
// and before 15, which puts the sample point at 17 of 20 quanta, or 85 percent. The rate must not
// be 0, as it is a divisor.
Candidate bestCandidate(int64_t rate)
{
    Candidate best;
    for (int64_t jumpWidth = 1; jumpWidth <= 6; ++jumpWidth) {
        // Each v is visited twice: even k takes the truncated prescaler, odd k the next one up, so
        // the achieved rate is tried on both sides of the target. The upper bound makes v at most
        // 17 + jumpWidth.
        for (int64_t k = 4; k <= 35 + 2 * jumpWidth; ++k) {
            const int64_t v = k / 2;  // total quanta v + 1
            Candidate candidate;
            candidate.prescaler = kClock / (rate * (v + 1)) + k % 2;
            // 512 is the most the register's nine-bit prescaler field can hold; a quotient of 0
            // can occur when the rate is too high for this many quanta.
            if (candidate.prescaler < 1 || candidate.prescaler > 512)
                continue;
            // Aims for a sample point at 88 percent of the bit, with at least 1 and at most
            // jumpWidth. For v = 19 that is 19 - 17 = 2.
            candidate.after = std::min(jumpWidth, std::max<int64_t>(1, v - (v + 1) * 88 / 100));
            candidate.before = v - candidate.after - 2;
            if (candidate.before < 0)
                continue;
            // Segment 1 is before + 1 and its field ends at 16, so the surplus quanta move behind
            // the sample point. With v at most 23, after stays at 6 or less and segment 2 at 7,
            // within its three-bit field.
            if (candidate.before > 15) {
                candidate.after = v - 17;
                candidate.before = 15;
            }
            candidate.achieved = kClock / ((v + 1) * candidate.prescaler);
            candidate.error = std::abs(rate - candidate.achieved);
            // Whole percentage points between the sample point and 88; the sum in the divisor is
            // the bit's total quanta, v + 1.
            candidate.distance = std::abs((candidate.before + 2) * 100 / (candidate.before + candidate.after + 3) - 88);
            if (replaces(candidate, best))
                best = candidate;
        }
    }
    return best;
}

}  // namespace

// Answers 0 for an index past the table, which baud_word_details takes as no such rate.
uint32_t baud_table_rate(uint32_t index)
{
    return index < BAUD_TABLE_ENTRIES ? kRateTable[index] : 0;
}

// The blank answer that the other functions start from: valid stays -1 until a timing has really
// been worked out.
BitrateDetails baud_no_details()
{
    BitrateDetails details{};
    details.baud = VYLAN_NO_BAUDRATE;
    details.valid = -1;
    details.clock = BOARD_CONTROLLER_CLOCK;
    details.ctrl_type = BOARD_CONTROLLER_TYPE;
    details.change_pending = -1;
    return details;
}

// On failure details is the blank answer and registerValue is left as it was. The jump width found
// by the search only limits segment 2; the register and details always carry 1.
NTSTATUS baud_timing_from_rate(uint32_t rate, BitrateDetails& details, uint32_t& registerValue)
{
    details = baud_no_details();
    if (rate == 0 || rate > kLargestRate)
        return STATUS_INVALID_PARAMETER;
    const Candidate best = bestCandidate(rate);
    // Refuses a rate missed by more than a tenth: for 500000 an error of 50000 gives 10 and
    // passes, 50001 gives 9 and fails. The zero test also guards the division.
    if (best.error != 0 && rate / best.error < 10)
        return STATUS_INVALID_PARAMETER;
    details.valid = 0;
    details.rate = uint32_t(best.achieved);
    details.tq_pre_sp = uint8_t(best.before + 2);
    details.tq_post_sp = uint8_t(best.after + 1);
    details.sjw = 1;
    // In ten-thousandths of the requested rate, so 100 means one percent.
    details.error = uint32_t(best.error * 10000 / rate);
    registerValue = registerWord(uint32_t(best.prescaler), uint32_t(best.before + 1), uint32_t(best.after + 1), 1);
    return STATUS_SUCCESS;
}

// Reads back the layout that registerWord writes, and also accepts words with doubled prescaler or
// triple sampling, which registerWord never produces. The added 1 in tq_pre_sp and in the divisor
// is the sync quantum, which no field stores.
BitrateDetails baud_register_details(uint32_t registerValue)
{
    uint32_t prescaler = (registerValue & kRegPrescalerMask) + 1;
    if (!(registerValue & kRegUndoubled))
        prescaler *= 2;
    const uint32_t seg1 = ((registerValue >> kRegSeg1Shift) & kRegSeg1Mask) + 1;
    const uint32_t seg2 = ((registerValue >> kRegSeg2Shift) & kRegSeg2Mask) + 1;
    BitrateDetails details = baud_no_details();
    details.valid = 0;
    details.tq_pre_sp = uint8_t(seg1 + 1);
    details.tq_post_sp = uint8_t(seg2);
    details.sjw = uint8_t(((registerValue >> kRegSjwShift) & kRegSjwMask) + 1);
    details.flags = registerValue & kRegTripleSampling ? 1 : 0;
    details.rate = uint32_t(kClock / (prescaler * (seg1 + seg2 + 1)));
    return details;
}

// Sorts a word by its marker bits and fills in details and register value. The register value
// starts as the word itself and is replaced only when a timing is computed from a rate, so a BTR
// word passes through unchanged. VYLAN_NO_BAUDRATE succeeds with valid still -1, so success alone
// does not mean that there is a rate.
NTSTATUS baud_word_details(uint32_t word, BitrateDetails& details, uint32_t& registerValue)
{
    details = baud_no_details();
    registerValue = word;
    NTSTATUS status = STATUS_SUCCESS;
    if ((word & VYLAN_BAUD_MASK) == VYLAN_BAUD_AUTO) {
        return STATUS_NOT_SUPPORTED;
    } else if (word == VYLAN_NO_BAUDRATE) {
        // no rate, nothing to compute
    } else if (!(word & VYLAN_BAUD_BTR) && (word & VYLAN_BAUD_NUMERIC)) {
        status = baud_timing_from_rate(word & ~(VYLAN_BAUD_NUMERIC | VYLAN_BAUD_LISTEN_ONLY), details, registerValue);
    } else if (word & VYLAN_BAUD_BTR) {
        if (word & VYLAN_BAUD_NUMERIC)
            return STATUS_INVALID_PARAMETER;
        details = baud_register_details(word & ~VYLAN_BAUD_LISTEN_ONLY);
    } else {
        const uint32_t index = word & ~VYLAN_BAUD_LISTEN_ONLY;
        uint32_t rate = baud_table_rate(index);
        // Second try with the bits outside VYLAN_BAUD_MASK dropped, for an index that carries
        // further flags.
        if (rate == 0)
            rate = baud_table_rate(index & VYLAN_BAUD_MASK);
        if (rate == 0)
            return STATUS_INVALID_PARAMETER;
        status = baud_timing_from_rate(rate, details, registerValue);
    }
    details.baud = word;
    return status;
}

// Splits a word into mode, value and flags. Special words are tested before the marker bits, and
// an index is what remains when no marker is set.
BitrateSettingRecord baud_record_of_word(uint32_t word)
{
    BitrateSettingRecord record{};
    if (word == VYLAN_NO_BAUDRATE) {
        record.mode = VYLAN_BITRATE_MODE_NONE;
    } else if ((word & VYLAN_BAUD_MASK) == VYLAN_BAUD_AUTO) {
        record.mode = VYLAN_BITRATE_MODE_AUTO;
    } else if (word & VYLAN_BAUD_BTR) {
        record.mode = VYLAN_BITRATE_MODE_BTR;
        record.nominal.value = word & VYLAN_BAUD_MASK;
    } else if (word & VYLAN_BAUD_NUMERIC) {
        record.mode = VYLAN_BITRATE_MODE_NUMERIC;
        record.nominal.value = word & 0x00FFFFFF;
    } else {
        record.mode = VYLAN_BITRATE_MODE_INDEX;
        record.nominal.value = word & 0xFF;
    }
    // A word without a rate is a single special value, so its bits must not be read as flags.
    if (record.mode != VYLAN_BITRATE_MODE_NONE) {
        record.flags = (word & VYLAN_BAUD_LISTEN_ONLY ? VYLAN_BITRATE_FLAG_LISTEN_ONLY : 0) |
                       (word & kBit28 ? VYLAN_BITRATE_FLAG_BIT28 : 0);
    }
    return record;
}

// The opposite direction of baud_record_of_word. Timing mode is not preserved: its values are
// packed into a BTR-marked word just like a ready register value. An unknown mode or a timing that
// does not fit leaves word untouched.
NTSTATUS baud_record_word(const BitrateSettingRecord& record, uint32_t& word)
{
    switch (record.mode) {
    case VYLAN_BITRATE_MODE_NONE:
        word = VYLAN_NO_BAUDRATE;
        break;
    case VYLAN_BITRATE_MODE_INDEX:
        word = uint16_t(record.nominal.value);
        break;
    case VYLAN_BITRATE_MODE_BTR:
        word = VYLAN_BAUD_BTR | (record.nominal.value & VYLAN_BAUD_MASK);
        break;
    case VYLAN_BITRATE_MODE_TIMING: {
        // The controller's own register layout; each value must fit its field.
        const BitTiming& timing = record.nominal.timing;
        const bool fits = timing.prescaler >= 1 && timing.prescaler <= kRegPrescalerMask + 1 && timing.tseg1 >= 1 &&
                          timing.tseg1 <= kRegSeg1Mask + 1 && timing.tseg2 >= 1 && timing.tseg2 <= kRegSeg2Mask + 1 &&
                          timing.sjw >= 1 && timing.sjw <= kRegSjwMask + 1;
        if (!fits)
            return STATUS_INVALID_PARAMETER;
        word = registerWord(timing.prescaler, timing.tseg1, timing.tseg2, timing.sjw);
        break;
    }
    case VYLAN_BITRATE_MODE_NUMERIC:
        word = VYLAN_BAUD_NUMERIC | (record.nominal.value & 0x00FFFFFF);
        break;
    case VYLAN_BITRATE_MODE_AUTO:
        word = VYLAN_BAUD_AUTO;
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    word |= flagBits(record.flags);
    return STATUS_SUCCESS;
}

// Fills setting and details only after fdWords has succeeded, so a refused record changes neither.
// The details are decoded from the finished words, which lets table and timing modes share one
// path: indexes 2 and 17 give 0x0F0F013E and 0x0303010E, with divisors 160 and 40, or 500000 and
// 2000000 at 80 MHz.
NTSTATUS baud_fd_setting(const BitrateSettingRecord& record, BitrateSetting& setting, BitrateDetails& details)
{
    uint32_t nominal = 0;
    uint32_t data = 0;
    if (NTSTATUS status = fdWords(record, nominal, data); status != STATUS_SUCCESS)
        return status;
    // Only the listen-only flag enters the nominal word; the others travel in setting.flags.
    setting.nominal = nominal | (record.flags & VYLAN_BITRATE_FLAG_LISTEN_ONLY ? VYLAN_BAUD_LISTEN_ONLY : 0);
    setting.data = data;
    setting.flags = record.flags;
    setting.fourth = 0;
    if (record.flags & VYLAN_BITRATE_FLAG_EXTRA)
        std::memcpy(&setting.fourth, record.extra, sizeof setting.fourth);

    // Each phase's rate from its own prescaler.
    const PhaseTiming nominalTiming = fdPhaseTiming(nominal);
    const PhaseTiming dataTiming = fdPhaseTiming(data);
    details = baud_no_details();
    details.baud = VYLAN_BAUD_FD;
    details.valid = 0;
    details.rate = nominalTiming.rate;
    details.tq_pre_sp = nominalTiming.before;
    details.tq_post_sp = nominalTiming.after;
    details.sjw = nominalTiming.sjw;
    details.rate_d = dataTiming.rate;
    details.tq_pre_sp_d = dataTiming.before;
    details.tq_post_sp_d = dataTiming.after;
    details.sjw_d = dataTiming.sjw;
    details.mode = uint8_t(record.mode);
    return STATUS_SUCCESS;
}

// Index and numeric records are reported in the form they were requested in, others by their
// timing word, so setting must already be filled by baud_fd_setting.
uint32_t baud_fd_event_word(const BitrateSettingRecord& record, const BitrateSetting& setting)
{
    uint32_t word = 0;
    switch (record.mode) {
    case VYLAN_BITRATE_MODE_INDEX:
        word = uint16_t(record.nominal.value);
        break;
    case VYLAN_BITRATE_MODE_NUMERIC:
        word = VYLAN_BAUD_NUMERIC | (record.nominal.value & 0x00FFFFFF);
        break;
    default:
        // Listen-only is removed here because flagBits adds it again from the record, which keeps
        // the record the one source of the flags.
        word = setting.nominal & ~VYLAN_BAUD_LISTEN_ONLY;
        break;  // the nominal timing word
    }
    return word | flagBits(record.flags);
}

}  // namespace phantbus
