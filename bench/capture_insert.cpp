// Frames per second that frame intake can put into the capture buffer's
// scrolling view: batches of 10,000 (the receive thread's largest read),
// each under the global capture lock, as the receive road does it.

#include "core/capture_buffer.h"
#include "core/capture_lock.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kBatch = 10000;
constexpr uint32_t kCapacity = 100000;  // the default back-buffer size

template <typename Record>
std::vector<Record> MakeRecords()
{
    std::vector<Record> records(kBatch);
    for (uint32_t i = 0; i < kBatch; ++i) {
        records[i].id = static_cast<int32_t>(i % 2048);
        records[i].len = 8;
        records[i].data[0] = static_cast<uint8_t>(i);
    }
    return records;
}

std::vector<FrameTimeRecord> MakeTimes(uint16_t flags)
{
    std::vector<FrameTimeRecord> times(kBatch);
    for (uint32_t i = 0; i < kBatch; ++i) {
        times[i].seconds = 1'700'000'000 + static_cast<int32_t>(i / 1000);
        times[i].milliseconds = static_cast<uint16_t>(i % 1000);
        times[i].flags = flags;
        times[i].delta = 100;
        times[i].frameNumber = i + 1;
    }
    return times;
}

// Hardware time stamps: CMSG_T records, each with its own time record.
void CaptureInsertTimestamped(benchmark::State& state)
{
    CCaptureBuffer buffer;
    buffer.Resize(kCapacity, 0);
    const auto records = MakeRecords<CMSG_T>();
    const auto times = MakeTimes(kTimeHardware | 8);
    for (auto _ : state) {
        std::lock_guard lock(g_captureLock);
        buffer.InsertFramesEx(kRecordCmsgT, sizeof(CMSG_T), reinterpret_cast<const uint8_t*>(records.data()),
                              times.data(), nullptr, nullptr, kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CaptureInsertTimestamped);

// Without hardware time stamps: CMSG records sharing the batch's time record.
void CaptureInsertClassic(benchmark::State& state)
{
    CCaptureBuffer buffer;
    buffer.Resize(kCapacity, 0);
    const auto records = MakeRecords<CMSG>();
    auto times = MakeTimes(8);
    for (auto _ : state) {
        std::lock_guard lock(g_captureLock);
        buffer.InsertFrames(records.data(), times[0], times.data(), nullptr, nullptr, kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CaptureInsertClassic);

// CAN FD frames of 64 bytes: every payload goes to the temporary files.
void CaptureInsertFd64(benchmark::State& state)
{
    CCaptureBuffer buffer;
    buffer.Resize(kCapacity, 0);
    buffer.SetMode(true, false);
    const auto records = MakeRecords<CMSG_X>();
    const auto times = MakeTimes(kTimeHardware | kTimeFd | 64);
    for (auto _ : state) {
        std::lock_guard lock(g_captureLock);
        buffer.InsertFramesEx(kRecordCmsgX, sizeof(CMSG_X), reinterpret_cast<const uint8_t*>(records.data()),
                              times.data(), nullptr, nullptr, kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CaptureInsertFd64);

}  // namespace

BENCHMARK_MAIN();
