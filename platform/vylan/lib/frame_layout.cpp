/*
 * Builds the wire image of one classic CAN frame and notes where its fields begin. buildRaw lays
 * out the unstuffed bits up to the CRC sequence and records field starts as raw indexes;
 * formatFrame then inserts stuff bits, translates those indexes into stuffed ones and appends the
 * fixed trailer. The optional error bit is flipped after that, so neither CRC nor stuffing reacts
 * to it. Last, the byte-per-bit vectors are packed into the caller's FrameLayout, with a parallel
 * bit map marking the stuff bits.
 */
#include "frame_layout.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace vylan {
namespace {

constexpr size_t kMaxBits = sizeof(FrameLayout::bits) * 8;

struct RawFrame {
    std::vector<uint8_t> bits;  // 1 recessive
    std::map<uint32_t, size_t> fieldStart;  // segment code -> raw bit index
    size_t idExtension = 0, rtr = 0, control = 0, dlc = 0, crc = 0;
    size_t data[8] = {};
    bool extended = false;
    unsigned dataBytes = 0;

    void put(uint32_t value, unsigned count)
    {
        // Most significant bit first, as on the bus: put(5, 4) appends 0, 1, 0, 1.
        for (unsigned i = count; i-- > 0;)
            bits.push_back(uint8_t((value >> i) & 1));
    }
    size_t mark(uint32_t segment)
    {
        fieldStart[segment] = bits.size();
        return bits.size();
    }
};

// Shifts in one bit at a time from a zero register, using the CAN polynomial 0x4599. A lone 1 bit
// gives 0x4599; leading zeros leave the register at 0.
uint16_t crc15(const std::vector<uint8_t>& bits)
{
    uint16_t crc = 0;
    for (const uint8_t bit : bits) {
        const bool feedback = bit ^ ((crc >> 14) & 1);
        crc = uint16_t((crc << 1) & 0x7FFF);
        if (feedback)
            crc ^= 0x4599;
    }
    return crc;
}

// SOF to the CRC sequence, unstuffed.
RawFrame buildRaw(const CMSG& frame, uint16_t& crc)
{
    RawFrame raw;
    raw.extended = frame.id & VYLAN_IDFLAG_29BIT;
    const bool remote = frame.len & VYLAN_LEN_RTR;
    const uint32_t dlc = frame.len & VYLAN_LEN_DLC_MASK;
    // A DLC of 9 to 15 still goes out unchanged in its field but carries 8 bytes; a remote frame
    // keeps its DLC and carries none.
    raw.dataBytes = remote ? 0 : std::min<uint32_t>(dlc, 8);
    const uint32_t id = uint32_t(frame.id) & (raw.extended ? 0x1FFFFFFF : 0x7FF);

    raw.put(0, 1);  // SOF
    raw.mark(0x02);
    raw.put(raw.extended ? id >> 18 : id, 11);
    // Code 0x06 begins inside the 11 identifier bits, at the ninth, so its index is computed
    // instead of marked.
    raw.fieldStart[0x06] = raw.fieldStart[0x02] + 8;
    if (raw.extended) {
        raw.put(1, 1);  // SRR
        raw.mark(0x05);
        raw.put(1, 1);  // IDE
        raw.idExtension = raw.mark(0x07);
        raw.put(id & 0x3FFFF, 18);
        raw.fieldStart[0x0F] = raw.idExtension + 5;
        raw.fieldStart[0x0E] = raw.idExtension + 13;
        raw.rtr = raw.mark(0x0C);
        raw.put(remote, 1);
        raw.control = raw.mark(0x0D);
        raw.put(0, 1);  // r1
    } else {
        raw.rtr = raw.mark(0x0C);
        raw.put(remote, 1);
        raw.control = raw.mark(0x05);
        raw.put(0, 1);  // IDE
    }
    raw.mark(0x09);
    raw.put(0, 1);  // r0
    raw.dlc = raw.mark(0x0B);
    raw.put(dlc, 4);
    // Without data there is no 0x0A entry, so formatFrame rejects that code for such a frame.
    if (raw.dataBytes)
        raw.mark(0x0A);
    for (unsigned i = 0; i < raw.dataBytes; ++i) {
        raw.data[i] = raw.bits.size();
        raw.put(frame.data[i], 8);
    }
    crc = crc15(raw.bits);
    raw.crc = raw.mark(0x08);
    raw.put(crc, 15);
    return raw;
}

void setBit(uint8_t* stream, size_t position, bool value)
{
    if (value)
        stream[position / 8] |= uint8_t(1u << (position % 8));
    else
        stream[position / 8] &= uint8_t(~(1u << (position % 8)));
}

}  // namespace

VYLAN_RESULT formatFrame(const CMSG& frame, FrameLayout& layout, uint32_t code)
{
    uint16_t crc = 0;
    RawFrame raw = buildRaw(frame, crc);
    std::vector<uint8_t> bits, stuff;
    std::vector<size_t> stuffedIndex(raw.bits.size());
    unsigned run = 0;
    for (size_t i = 0; i < raw.bits.size(); ++i) {
        stuffedIndex[i] = bits.size();
        // A stuff bit counts towards the next run: five 0s become 000001, and four more 1s then
        // complete a run of five and draw a 0.
        run = (!bits.empty() && bits.back() == raw.bits[i]) ? run + 1 : 1;
        bits.push_back(raw.bits[i]);
        stuff.push_back(0);
        if (run == 5) {
            bits.push_back(uint8_t(!raw.bits[i]));
            stuff.push_back(1);
            run = 1;
        }
    }
    std::map<uint32_t, size_t> fields;
    for (const auto& [segment, index] : raw.fieldStart)
        fields[segment] = stuffedIndex[index];
    const auto append = [&](uint32_t segment, unsigned count) {
        fields[segment] = bits.size();
        bits.insert(bits.end(), count, 1);
        stuff.insert(stuff.end(), count, 0);
    };
    // These fields are added after the stuffing loop because they are never stuffed: the seven
    // equal EOF bits must stay seven.
    append(0x18, 1);  // CRC delimiter
    append(0x19, 1);  // ACK slot, recessive as the transmitter sends it
    append(0x1B, 1);  // ACK delimiter
    append(0x1A, 7);  // EOF

    if (code != 0) {
        const auto field = fields.find(code);
        if (field == fields.end())
            return VYLAN_INVALID_PARAMETER;
        bits[field->second] ^= 1;
    }

    // Reached only once the code is accepted, so a rejected one leaves the caller's layout
    // untouched.
    layout = FrameLayout{};
    const size_t count = std::min(bits.size(), kMaxBits);
    for (size_t i = 0; i < count; ++i) {
        setBit(layout.bits, i, bits[i]);
        setBit(layout.stuff_flags, i, stuff[i]);
    }
    const auto position = [&](size_t p) { return uint8_t(std::min(p, kMaxBits)); };
    layout.crc = crc;
    layout.bit_count = uint8_t(count);
    layout.pos_id = position(fields[0x02]);
    // 0 can stand for no extension, since index 0 is always SOF.
    layout.pos_id_ext = raw.extended ? position(stuffedIndex[raw.idExtension]) : 0;
    layout.pos_rtr = position(stuffedIndex[raw.rtr]);
    layout.pos_control = position(stuffedIndex[raw.control]);
    layout.pos_dlc = position(stuffedIndex[raw.dlc]);
    for (unsigned i = 0; i < raw.dataBytes; ++i)
        layout.pos_data[i] = position(stuffedIndex[raw.data[i]]);
    layout.pos_crc = position(stuffedIndex[raw.crc]);
    layout.pos_crc_delimiter = position(fields[0x18]);
    layout.pos_ack = position(fields[0x19]);
    layout.pos_eof = position(fields[0x1A]);
    layout.pos_intermission = position(bits.size());
    return VYLAN_SUCCESS;
}

}  // namespace vylan
