// Frames per second of frame intake on the receive thread, batches of
// 10,000 timestamped frames into the capture buffer: without a plug-in, and
// with a plug-in whose Analyze fills 16 bytes of private memory per frame,
// so the figure shows what the host's analysis path adds per frame.

#include "acquisition/frame_intake.h"
#include "acquisition/pre_trigger.h"
#include "acquisition/statistics_engine.h"
#include "processing/trigger_settings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kMemory = 16;

void analyze(CPluginContext* context)
{
    auto* memory = static_cast<std::uint8_t*>(context->privateMemory);
    std::memcpy(memory, context->frame, kMemory);
}

void Intake(benchmark::State& state)
{
    const bool withPlugin = state.range(0) != 0;
    NetEntryPoints noDriver;
    CCaptureBuffer capture;
    capture.Resize(100000, withPlugin ? kMemory : 0);
    CStatisticsEngine statistics{noDriver};
    processing::CTriggerSettings trigger;
    ReceptionFlags flags;
    PreTriggerWriter preTrigger{capture};
    FrameIntake intake{capture, statistics, trigger, flags, preTrigger};
    ReceiveRoad road;
    road.recordFormat = kRecordCmsgT;
    road.recordSize = sizeof(CMSG_T);
    road.hwTimestampsInUse = road.hwTimestampsAvailable = true;
    road.timestampFrequency = 1000000;
    intake.BeginRun(road, TimeBase{});
    processing::AnalysisPlugin plugin;
    processing::InstallPluginReplacements(plugin.entries);
    plugin.entries.analyze = analyze;
    plugin.analyzePresent = true;
    plugin.privateMemorySize = kMemory;
    intake.SetAnalysis(withPlugin ? &plugin : nullptr, false);

    std::vector<CMSG_T> batch(kReceiveBatch);
    std::vector<FrameTimeRecord> times(kReceiveBatch);
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (CMSG_T& frame : batch) {
            frame.id = std::int32_t(ticks % 2048);
            frame.len = 8;
            frame.timestamp = ++ticks;
        }
        state.ResumeTiming();
        intake.ProcessReceivedFrames(reinterpret_cast<std::uint8_t*>(batch.data()), kReceiveBatch, times.data());
    }
    intake.SetAnalysis(nullptr, false);
    state.SetItemsProcessed(state.iterations() * kReceiveBatch);
}
BENCHMARK(Intake)->Arg(0)->Arg(1)->ArgName("plugin");

}  // namespace

BENCHMARK_MAIN();
