// One display refresh of the plotter at 1280 × 800: 32 curves of 5,000
// points each copied from their rings (new samples decoded), handed to
// their Qwt curves and painted at once.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <qwt_plot_canvas.h>

#include <cmath>
#include <memory>
#include <vector>

#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"

namespace {

constexpr int kCurves = 32;
constexpr int kPoints = 5000;
constexpr std::int64_t kFrequency = 10000000;
// Frames per curve between two refreshes: 250 ms of a full 1 Mbit/s bus
// spread over the curves, rounded up.
constexpr int kNewFramesPerRefresh = 80;

struct Scene {
    CurveConfig config;
    std::vector<std::shared_ptr<CurveChannel>> channels;
    DataPlot plot;
    PlotCurves curves{&plot};
    std::uint64_t ticks = 0;
    int sample = 0;

    Scene()
    {
        for (int row = 0; row < kCurves; ++row) {
            config.addCurveRow(row);
            ChannelSetup setup;
            setup.canId = std::uint32_t(0x100 + row);
            setup.dataType = 3;  // Unsigned16
            setup.scale = 200.0 / 65535;
            setup.offset = -100;
            setup.size = kPoints;
            auto channel = std::make_shared<CurveChannel>(setup);
            channel->setTimestampBase(kFrequency, 0);
            channels.push_back(channel);
            curves.insert(row, channel, config);
        }
        push(kPoints);
        plot.resize(1280, 800);
        plot.show();
        if (auto* canvas = qobject_cast<QwtPlotCanvas*>(plot.canvas()))
            canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, true);
        QCoreApplication::processEvents();
    }

    // count frames of a sine on every curve, 1 ms apart.
    void push(int count)
    {
        for (int i = 0; i < count; ++i, ++sample) {
            ticks += kFrequency / 1000;
            for (int row = 0; row < kCurves; ++row) {
                const auto raw = std::uint16_t(32767 + 30000 * std::sin(sample * 0.002 + row * 0.2));
                const std::uint8_t data[8] = {std::uint8_t(raw), std::uint8_t(raw >> 8)};
                std::lock_guard guard(channels[std::size_t(row)]->lock());
                channels[std::size_t(row)]->push(std::uint32_t(0x100 + row), 8, data, ticks);
            }
        }
    }

    void refresh()
    {
        const double now = double(ticks) / kFrequency;
        for (const auto& channel : channels)
            channel->refresh(now);
        curves.takeAll();
        plot.setTimeWindow(now, 10);
        plot.replot();
    }
};

void BM_PlotRefresh(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.push(kNewFramesPerRefresh);
        state.ResumeTiming();
        scene.refresh();
    }
    state.counters["points"] = double(kCurves) * kPoints;
}
BENCHMARK(BM_PlotRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
