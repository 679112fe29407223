// One refresh of the monitor's frame list with 5,000,000 frames in the
// capture buffer while frames arrive: 2,000 new frames (a full 1 Mbit/s bus
// for about 250 ms) are inserted under the capture lock, then the list takes
// the new count (without the rate limit of the refresh interval), prefetches the last page and paints at 1280 x 800.

#include "core/capture_buffer.h"
#include "core/capture_lock.h"
#include "framelist/frame_list.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

namespace {

constexpr std::uint32_t kCapacity = 5000000;
constexpr std::uint32_t kBatch = 2000;

struct Scene {
    CCaptureBuffer capture;
    framelist::CFrameRowCache cache;
    framelist::CFrameListCtrl list{cache};
    framelist::FrameListModel model{cache};
    framelist::FrameListRefresh refresh{list, model, cache};
    std::vector<CMSG> records = std::vector<CMSG>(kBatch);
    FrameTimeRecord batchTime{};
    std::vector<FrameTimeRecord> flags = std::vector<FrameTimeRecord>(kBatch);

    Scene()
    {
        capture.Resize(kCapacity, 0);
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            records[i].id = static_cast<std::int32_t>(0x100 + i % 0x400);
            records[i].len = 8;
            records[i].data[0] = static_cast<std::uint8_t>(i);
            flags[i].flags = 8;
        }
        batchTime.seconds = 1'700'000'000;
        batchTime.frameNumber = 1;
        while (capture.GetCount() < kCapacity)
            insert();
        list.setModel(&model);
        list.resize(1280, 800);
        refresh.SetCapture(&capture);
        list.show();
        QCoreApplication::processEvents();
    }

    void insert()
    {
        std::lock_guard lock(g_captureLock);
        capture.InsertFrames(records.data(), batchTime, flags.data(), nullptr, nullptr, kBatch);
    }
};

void BM_FrameListRefresh(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.insert();
        state.ResumeTiming();
        scene.refresh.RefreshNow();
        scene.list.viewport()->repaint();
        benchmark::DoNotOptimize(scene.model.rowCount());
    }
    state.counters["rows"] = scene.model.rowCount();
}

}  // namespace

BENCHMARK(BM_FrameListRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
