/*
 * Works out how many bits a CAN frame takes on the wire and how long that lasts. The leading
 * fields are pushed bit by bit through a stream that counts stuff bits, and fixed numbers are
 * added for the rest. The count is stored in the frame and reused; for FD frames it packs two
 * counts into one value, because the two phases may run at different rates. The duration function
 * fills in a missing count itself.
 */
#include "replay/frame_timing.h"

namespace replay {

namespace {

// Walks the bits of a frame in transmission order and counts the stuff bits
// of the stuffed part.
class BitStream {
public:
    // The inserted bit starts the next run with the opposite level. Five zeros followed by four
    // ones therefore give two stuff bits: one after the zeros, and one after the ones, which join
    // the first. bits_ leaves stuff bits out.
    void push(bool bit)
    {
        ++bits_;
        if (runLength_ > 0 && bit == level_) {
            if (++runLength_ == 5) {
                ++stuffBits_;
                level_ = !bit;
                runLength_ = 1;
            }
        } else {
            level_ = bit;
            runLength_ = 1;
        }
    }
    void pushBits(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            push(((value >> i) & 1u) != 0);
    }
    unsigned bits() const { return bits_; }
    unsigned stuffBits() const { return stuffBits_; }

private:
    unsigned bits_ = 0;
    unsigned stuffBits_ = 0;
    unsigned runLength_ = 0;
    bool level_ = false;
};

// A bit stream that also runs the CRC-15 over what it carries.
class CrcBitStream : public BitStream {
public:
    // Hides the base version rather than overriding it, so the CRC runs only when called on this
    // type.
    void pushBits(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            const bool bit = ((value >> i) & 1u) != 0;
            crc_ = crc15Step(crc_, bit);
            push(bit);
        }
    }
    std::uint16_t crc() const { return crc_; }

private:
    std::uint16_t crc_ = 0;
};

bool isExtended(const ReplayFrame& f)
{
    return (f.id & kIdFlag29Bit) != 0;
}

std::uint16_t classicBitCount(const ReplayFrame& f)
{
    CrcBitStream s;
    const bool remote = (f.len & kLenRemoteOrNoBrs) != 0;
    const std::uint32_t id = f.id & kIdMask;
    s.pushBits(0, 1);  // start of frame
    if (isExtended(f)) {
        s.pushBits(id >> 18, 11);
        s.pushBits(0b11, 2);  // SRR, IDE
        s.pushBits(id & 0x3FFFF, 18);
        s.pushBits(remote ? 1 : 0, 1);
        s.pushBits(0, 2);  // r1, r0
    } else {
        s.pushBits(id & 0x7FF, 11);
        s.pushBits(remote ? 1 : 0, 1);
        s.pushBits(0, 2);  // IDE, r0
    }
    const unsigned dlc = f.len & kLenDlcMask;
    s.pushBits(dlc, 4);
    // A classic frame carries at most 8 bytes, so a DLC of 12 still counts 8; a remote frame
    // carries none whatever its DLC.
    const unsigned bytes = remote ? 0 : (dlc > 8 ? 8 : dlc);
    const std::uint8_t* data = f.data();
    for (unsigned i = 0; i < bytes; ++i)
        s.pushBits(i < f.dataLength ? data[i] : 0, 8);
    // The base version is called on purpose: the checksum bits are subject to stuffing but must
    // not feed the CRC.
    s.BitStream::pushBits(s.crc(), 15);
    const unsigned tail = 1 + 1 + 1 + 7;  // CRC delimiter, ACK slot and delimiter, end of frame
    // The last 3 bits are the gap between frames. A standard frame with 8 data bytes comes to 98 +
    // 10 + 3 = 111 bits plus its stuff bits.
    return static_cast<std::uint16_t>(s.bits() + tail + s.stuffBits() + 3);
}

std::uint16_t fdBitCount(const ReplayFrame& f)
{
    BitStream s;
    const std::uint32_t id = f.id & kIdMask;
    s.pushBits(0, 1);
    if (isExtended(f)) {
        s.pushBits(id >> 18, 11);
        s.pushBits(0b11, 2);  // SRR, IDE
        s.pushBits(id & 0x3FFFF, 18);
        s.pushBits(0b010, 3);  // RRS, FDF, res
    } else {
        s.pushBits(id & 0x7FF, 11);
        s.pushBits(0b0010, 4);  // RRS, IDE, FDF, res
    }
    // Remembered here so that stuff bits up to this point are timed at the nominal rate and later
    // ones at the data rate.
    const unsigned arbitrationStuff = s.stuffBits();
    // BRS is recessive when the data phase switches to the faster rate.
    const bool brs = (f.len & kLenRemoteOrNoBrs) == 0;
    s.pushBits(brs ? 1 : 0, 1);
    s.pushBits((f.id & kIdFlagEsi) ? 1 : 0, 1);
    const unsigned dlc = f.len & kLenDlcMask;
    const std::uint8_t* data = f.data();
    // The last bit before the checksum is left out, because a run of five that ends there adds no
    // stuff bit. Without data that is the lowest DLC bit, otherwise the lowest bit of the last
    // byte.
    if (f.dataLength == 0) {
        s.pushBits(dlc >> 1, 3);
    } else {
        s.pushBits(dlc, 4);
        for (unsigned i = 0; i + 1 < f.dataLength; ++i)
            s.pushBits(data[i], 8);
        s.pushBits(data[f.dataLength - 1] >> 1, 7);
    }
    const unsigned dataStuff = s.stuffBits() - arbitrationStuff;
    const unsigned arbitration = (isExtended(f) ? 48 : 29) + arbitrationStuff;
    const unsigned dataPhase = (f.dataLength <= 16 ? 33 : 38) + 8 * f.dataLength + dataStuff;
    // The low six bits hold the arbitration part, which stays below 64: at most 48 plus 8 stuff
    // bits. A standard frame with 8 bytes and no stuff bits gives 97 * 64 + 29 = 6237.
    return static_cast<std::uint16_t>(dataPhase * 64 + arbitration);
}

}  // namespace

// Works on one bit at a time, first bit sent first. From 0, a 1 bit gives 0x4599, and a 0 bit
// after that gives 0x4EAB.
std::uint16_t crc15Step(std::uint16_t crc, bool bit)
{
    const bool next = bit != (((crc >> 14) & 1u) != 0);
    crc = static_cast<std::uint16_t>((crc << 1) & 0x7FFF);
    if (next)
        crc ^= 0x4599;
    return crc;
}

void frameBitCount(ReplayFrame& frame)
{
    frame.bitCount = frame.isFd() ? fdBitCount(frame) : classicBitCount(frame);
}

// A nominal rate of 0 gives duration 0. A bitCount of 0 means not counted yet, so a frame changed
// after counting needs its count reset.
long double frameDurationUs(ReplayFrame& frame, double nominalKbit, double dataKbit)
{
    if (nominalKbit == 0)
        return 0;
    if (frame.bitCount == 0)
        frameBitCount(frame);
    if (!frame.isFd())
        return frame.bitCount * 1000.0L / nominalKbit;
    // Undoes the packing of fdBitCount(). 6237 splits into 29 and 97 bits, which at 500 and 2000
    // kbit/s take 58 + 48.5 = 106.5 us. Without a rate switch or a data rate, both parts run at
    // the nominal rate.
    const unsigned arbitration = frame.bitCount & 0x3F;
    const unsigned dataPhase = frame.bitCount >> 6;
    if ((frame.len & kLenRemoteOrNoBrs) == 0 && dataKbit != 0)
        return arbitration * 1000.0L / nominalKbit + dataPhase * 1000.0L / dataKbit;
    return (arbitration + dataPhase) * 1000.0L / nominalKbit;
}

}  // namespace replay
