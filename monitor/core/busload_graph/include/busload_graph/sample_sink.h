#pragma once

// What the statistics engine hands the bus-load graph after each poll, on
// its poll thread.
struct GraphSampleInput {
    double busLoad = 0;  // per cent
    double receivedRates[4] = {};  // frames per second, four kinds of frames
    double transmittedRates[4] = {};
    double nominalKbit = 0;  // bit rates of the open net, 0 when unknown
    double dataKbit = 0;  // 0: no data phase
};

// The graph client of the statistics engine.
class GraphSampleSink {
public:
    virtual ~GraphSampleSink() = default;
    virtual void AddSample(const GraphSampleInput& input) = 0;
};
