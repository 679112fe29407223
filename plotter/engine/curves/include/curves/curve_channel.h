#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "bitrate/bitrate_setting.h"
#include "curves/mux_filter.h"
#include "curves/sample_ring.h"
#include "curves/value_decoder.h"

class QString;

// What a curve channel is made from: a configuration row's net, identifier
// and decoding, and the number of samples it keeps.
struct ChannelSetup {
    int net = 0;
    BitrateSetting bitrate;
    std::uint32_t canId = 0;  // bit 29: 29-bit identifier
    int pos = 1;  // 1-based first data byte
    std::uint32_t dataType = 0;
    std::uint64_t mask = ~std::uint64_t{0};
    int byteOrder = 0;  // 0 Intel, else Motorola
    double scale = 1.0;
    double offset = 0.0;
    int size = 5000;
    bool live = true;
};

// What one refresh took out of a live channel.
struct ChannelRefresh {
    int count = 0;  // samples drawn besides the hold point
    double raw = 0.0;  // raw value of the newest sample
    double min = 0.0;
    double max = 0.0;
};

// One plotted signal. The acquisition thread of its net pushes frames into
// the ring under the channel's lock; the GUI thread takes the current window
// out under the same lock. Offline channels (imports, snapshots) have no
// ring and get their points directly.
class CurveChannel {
public:
    explicit CurveChannel(const ChannelSetup& setup);
    CurveChannel(const CurveChannel&) = delete;
    CurveChannel& operator=(const CurveChannel&) = delete;

    std::mutex& lock() { return lock_; }

    // Caller holds the lock. Drops frames of another 29-bit identifier, frames
    // too short for the value and frames the multiplexer filter refuses.
    void push(std::uint32_t id, unsigned length, const std::uint8_t* data, std::uint64_t ticks);

    // Written by the acquisition thread when it opens the net (no run is
    // going on then).
    void setTimestampBase(std::int64_t frequency, std::uint64_t startTicks);

    void setMuxFilter(const MuxFilter& filter);
    bool muxActive() const { return muxActive_; }
    const MuxFilter& muxFilter() const { return mux_; }

    // A refresh of the display: takes the ring's window under the lock and
    // fills the point arrays newest first after a hold point at now.
    ChannelRefresh refresh(double now);
    // Offline points: times and values of count points (at most size + 1).
    void setPoints(const double* times, const double* values, int count);

    int pointCount() const { return pointCount_; }
    // Samples the ring took since the channel was made (caller holds the lock).
    std::uint64_t pushedCount() const { return pushed_; }
    const double* times() const { return times_.data(); }
    const double* values() const { return values_.data(); }

    int net() const { return net_; }
    std::uint32_t canId() const { return canId_; }
    bool is29Bit() const { return is29Bit_; }
    const BitrateSetting& bitrate() const { return bitrate_; }
    const ValueDecoder& decoder() const { return decoder_; }
    int size() const { return size_; }
    bool live() const { return live_; }

private:
    std::mutex lock_;
    std::vector<CurveSample> copyBuffer_;
    std::vector<double> times_;
    std::vector<double> values_;
    SampleRing ring_;
    ValueDecoder decoder_;
    std::int64_t frequency_ = 0;
    std::uint64_t startTicks_ = 0;
    int size_ = 0;
    int pointCount_ = 0;
    std::uint64_t pushed_ = 0;
    int net_ = 0;
    std::uint32_t canId_ = 0;
    bool is29Bit_ = false;
    BitrateSetting bitrate_;
    bool muxActive_ = false;
    MuxFilter mux_;
    bool live_ = false;
};

// The multiplexer marker of a row's Unit text, or no filter.
void setCurveMuxFilter(CurveChannel& channel, const QString& unitText);
