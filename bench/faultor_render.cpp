// Redraws of both waveforms of the error-injection tool at 160 bits and
// the widest window, as on every resize.

#include "faultor/waveform.h"

#include <benchmark/benchmark.h>

namespace {

// The argument selects one of two exclusive modes: true marks stuff bits and uses forced recessive
// bits, false uses the don't-care mask.
faultor::PatternRecord widestPattern(bool stuffed)
{
    faultor::PatternRecord pattern;
    pattern.length = faultor::kPatternBits;
    pattern.last = faultor::kPatternBits - 1;
    pattern.dontCareInUse = !stuffed;
    pattern.forceRecessiveInUse = stuffed;
    for (unsigned n = 0; n < faultor::kPatternBits; ++n) {
        // Levels change every three bits: 0 to 2 are 0, 3 to 5 are 1, and so on, which spreads
        // edges over the whole width.
        faultor::setBitOf(pattern.bits.data(), n, (n / 3) % 2);
        // When stuffed is set, bits 5, 11, 17 and so on are flagged as stuff bits.
        faultor::setBitOf(pattern.layout.stuff_flags, n, stuffed && n % 6 == 5);
        faultor::setBitOf(pattern.dontCare.data(), n, n % 11 == 0);
    }
    // A 29-bit frame with eight data bytes fills the bands.
    pattern.frame.id = 0x20000000 | 0x1ABCDEF;
    pattern.frame.len = 8;
    pattern.layoutValid = 1;
    FrameLayout& l = pattern.layout;
    // The positions must rise and join up. The data bytes start 12 bits apart, at 40, 52 up to
    // 124, so the last one ends at 136, where the CRC begins; its 15 bits lead to the delimiter at
    // 151. The intermission position equals bit_count, just past the last bit.
    l.bit_count = 160;
    l.pos_id = 1;
    l.pos_id_ext = 14;
    l.pos_rtr = 33;
    l.pos_dlc = 36;
    for (int i = 0; i < 8; ++i)
        l.pos_data[i] = uint8_t(40 + 12 * i);
    l.pos_crc = 136;
    l.pos_crc_delimiter = 151;
    l.pos_ack = 152;
    l.pos_eof = 154;
    l.pos_intermission = 160;
    return pattern;
}

void BothWaveformsAtFullWidth(benchmark::State& state)
{
    const faultor::WaveformFonts fonts = faultor::WaveformFonts::standard();
    const faultor::PatternRecord trigger = widestPattern(true);
    const faultor::PatternRecord tx = widestPattern(false);
    QImage image(1900, faultor::kWaveformHeight, QImage::Format_RGB32);
    faultor::WaveformView view;
    view.shadeStuffBits = true;
    for (auto _ : state) {
        faultor::RenderWaveform(image, trigger, view, fonts);
        faultor::RenderWaveform(image, tx, faultor::WaveformView{}, fonts);
        benchmark::DoNotOptimize(image.constBits());
    }
    // One iteration draws both waveforms, so a redraw in this rate means the pair.
    state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BothWaveformsAtFullWidth)->Unit(benchmark::kMillisecond);

}  // namespace
