/*
 * Keeps the latest samples in a circular array and decodes them late, on the reader's side. It has
 * no lock of its own, so push and takeSamples must not overlap.
 */
#include "curves/sample_ring.h"

#include <algorithm>
#include <cstring>

SampleRing::SampleRing(int capacity)
    : entries_(std::size_t(std::max(capacity, 0)) + 2), capacity_(std::max(capacity, 0))
{ }

void SampleRing::push(const std::uint8_t* bytes, std::uint64_t ticks)
{
    if (!decoder_ || capacity_ == 0)
        return;
    // The oldest index moves only once the ring is full, when its entry is about to be
    // overwritten.
    if (count_ < capacity_) {
        ++count_;
    } else if (++oldest_ == capacity_) {
        oldest_ = 0;
    }
    if (++newest_ == capacity_)
        newest_ = 0;
    CurveSample& s = entries_[std::size_t(newest_)];
    std::memcpy(s.bytes, bytes, std::size_t(decoder_->width()));
    s.swapWidth = decoder_->motorola() && decoder_->width() > 1 ? std::uint8_t(decoder_->width()) : 0;
    s.decoded = 0;
    s.ticks = ticks;
}

int SampleRing::takeSamples(CurveSample* destination, int n, std::uint64_t startTicks, std::int64_t frequency)
{
    if (count_ == 0 || !decoder_)
        return 0;
    const int wanted = std::min(count_, n);
    int copied = 0;
    for (int i = oldest_; copied < wanted;) {
        CurveSample& s = entries_[std::size_t(i)];
        // The decoded result stays in the ring, so later takes just copy it.
        if (!s.decoded) {
            decoder_->decode(s);
            // The signed difference gives frames stamped before the start a negative time.
            s.time = frequency != 0 ? double(std::int64_t(s.ticks - startTicks)) / double(frequency) : 0.0;
            s.decoded = 1;
        }
        destination[copied++] = s;
        if (i == newest_)
            break;
        if (++i == capacity_)
            i = 0;
    }
    return copied;
}
