/*
 * Turns received frames into the points of one plotted curve. Frames that pass the length,
 * identifier and multiplexer checks go into the ring as raw bytes; a refresh copies the ring's
 * window out, decoded, and reverses it into the point arrays. Slot 0 of these arrays is kept for
 * the hold point, hence their size of one more than the samples.
 */
#include "curves/curve_channel.h"

#include <QString>

#include <algorithm>
#include <cstring>

CurveChannel::CurveChannel(const ChannelSetup& setup)
    : copyBuffer_(setup.live ? std::size_t(std::max(setup.size, 0)) : 0),
      times_(std::size_t(std::max(setup.size, 0)) + 1, 0.0), values_(std::size_t(std::max(setup.size, 0)) + 1, 0.0),
      ring_(setup.live ? setup.size : 0),
      decoder_(setup.dataType, setup.pos - 1, setup.byteOrder, setup.mask, setup.scale, setup.offset),
      size_(std::max(setup.size, 0)), pointCount_(1), net_(setup.net), canId_(setup.canId),
      is29Bit_((setup.canId & 0x20000000) != 0), bitrate_(setup.bitrate), live_(setup.live)
{
    // The ring keeps a pointer to this object's own decoder, which is one reason a channel must
    // not be copied. Without a decoder the ring stays empty.
    if (decoder_.isValid())
        ring_.setDecoder(&decoder_);
}

void CurveChannel::push(std::uint32_t id, unsigned length, const std::uint8_t* data, std::uint64_t ticks)
{
    if (!decoder_.isValid() || (is29Bit_ && id != canId_))
        return;
    // Protects the ring's copy from reading past the frame: a two-byte value at Pos 3 ends at byte
    // 4, so a 3-byte frame is dropped.
    if (int(length) < decoder_.end())
        return;
    if (muxActive_) {
        // Zero padding lets a frame shorter than eight bytes be read as a full word.
        std::uint8_t first[8] = {};
        std::memcpy(first, data, std::min<std::size_t>(length, sizeof first));
        std::uint64_t word;
        std::memcpy(&word, first, sizeof word);
        if (!mux_.passes(word, length))
            return;
    }
    ring_.push(data + decoder_.position(), ticks);
    ++pushed_;
}

void CurveChannel::setTimestampBase(std::int64_t frequency, std::uint64_t startTicks)
{
    frequency_ = frequency;
    startTicks_ = startTicks;
}

void CurveChannel::setMuxFilter(const MuxFilter& filter)
{
    muxActive_ = filter.minLength > 0 && filter.mask != 0;
    mux_ = muxActive_ ? filter : MuxFilter{};
}

ChannelRefresh CurveChannel::refresh(double now)
{
    ChannelRefresh result;
    int n = 0;
    {
        // The lock covers only the copy, so the acquisition thread does not wait for the loop
        // below.
        std::lock_guard guard(lock_);
        n = ring_.takeSamples(copyBuffer_.data(), ring_.count(), startTicks_, frequency_);
    }
    n = std::min(n, size_);
    for (int j = 0; j < n; ++j) {
        const CurveSample& s = copyBuffer_[std::size_t(n - 1 - j)];
        times_[std::size_t(j) + 1] = s.time;
        values_[std::size_t(j) + 1] = s.value;
        result.min = j == 0 ? s.value : std::min(result.min, s.value);
        result.max = j == 0 ? s.value : std::max(result.max, s.value);
    }
    if (n > 0) {
        result.raw = copyBuffer_[std::size_t(n - 1)].raw;
        values_[0] = values_[1];
        // Repeats the newest value at the current time so the curve reaches it; the maximum keeps
        // times in order if now lies before the newest sample.
        times_[0] = std::max(now, times_[1]);
    } else {
        values_[0] = 0.0;
        times_[0] = now;
    }
    result.count = n;
    pointCount_ = n + 1;
    return result;
}

void CurveChannel::setPoints(const double* times, const double* values, int count)
{
    count = std::clamp(count, 0, int(times_.size()));
    std::copy(times, times + count, times_.begin());
    std::copy(values, values + count, values_.begin());
    pointCount_ = count;
}

void setCurveMuxFilter(CurveChannel& channel, const QString& unitText)
{
    MuxFilter filter;
    parseMuxMarker(unitText, &filter);
    channel.setMuxFilter(filter);
}
