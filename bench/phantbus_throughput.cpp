// Frames through one virtual net between two handles of one process, in
// batches of 10,000: a blocking write on one handle, blocking reads on the
// other. A saturated 1 Mbit/s CAN bus carries about 21,000 frames a second.

#include "phantbus/boardrc.h"
#include "phantbus/file_context.h"
#include "phantbus/filter_requests.h"
#include "phantbus/nucleus.h"
#include "phantbus/rw_requests.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace phantbus;

namespace {

constexpr uint32_t kBatch = 10'000;

// Carries a request's result from the completion callback to the thread blocked in wait(). The
// completed flag, checked under the lock, covers a callback that runs before wait() begins as well
// as spurious wake-ups.
struct Completion {
    std::mutex lock;
    std::condition_variable done;
    bool completed = false;
    NTSTATUS status = STATUS_PENDING;
    size_t information = 0;

    void wait()
    {
        std::unique_lock guard(lock);
        done.wait(guard, [this] { return completed; });
    }
};

class Bench {
public:
    Bench()
    {
        net_.netNumber = 42;
        net_.features = BOARD_FEATURES;
        nuc_node_attach(net_);
        attach(sender_);
        attach(receiver_);
        std::lock_guard guard(net_.mutex);
        nuc_baudrate_set(*net_.node, 2);  // 500 kbit/s
        orvekcanIdEnable(&receiver_, 0, 0x7FF);
    }

    // Both handles are closed, and their close events awaited, before the net they refer to is
    // detached.
    ~Bench()
    {
        close(sender_);
        close(receiver_);
        nuc_node_detach(net_);
    }

    // One blocking request, from submission to completion.
    size_t run(FILE_CONTEXT& file, void (*op)(FILE_CONTEXT*, const std::shared_ptr<Request>&, size_t),
               std::vector<uint8_t> input, size_t outputLength)
    {
        Completion completion;
        auto request = Request::create(std::move(input), outputLength, [&completion](Request& done) {
            // Notifying while the lock is held keeps run() from returning and destroying this
            // stack-held Completion before notify_one() has finished.
            std::lock_guard guard(completion.lock);
            completion.status = done.status();
            completion.information = done.information();
            completion.completed = true;
            completion.done.notify_one();
        });
        {
            // The net's mutex covers only the submission. Held through wait(), it would stop the
            // other handle's thread from submitting the write that a pending read is waiting for.
            std::lock_guard guard(net_.mutex);
            op(&file, request, sizeof(CMSG));
        }
        completion.wait();
        return completion.status == STATUS_SUCCESS ? completion.information / sizeof(CMSG) : 0;
    }

    // Passes a copy of batch_, which run() moves into the request, so the same frames can be sent
    // again in each iteration; the copying counts towards the measured time.
    void writeBatch() { run(sender_, orvekcanWrite, batch_, 0); }

    void readBatch()
    {
        // A read may complete with fewer frames than asked for: 4,000 and then 6,000 end the loop
        // after two requests. A failed read adds 0 and is tried again.
        for (uint32_t received = 0; received < kBatch;)
            received += uint32_t(run(receiver_, orvekcanRead, {}, kBatch * sizeof(CMSG)));
    }

private:
    void attach(FILE_CONTEXT& file)
    {
        std::lock_guard guard(net_.mutex);
        file.mode = 0;
        file.txQueueSize = QUEUE_SIZE_MAX;
        file.rxQueueSize = QUEUE_SIZE_MAX;
        orvekcanAttachHandle(&file);
    }

    void close(FILE_CONTEXT& file)
    {
        {
            std::lock_guard guard(net_.mutex);
            nuc_ocb_close(&file);
        }
        // Waited for outside the mutex, so that work still finishing on the handle can take it.
        file.closeEvent.wait();
    }

    static std::vector<uint8_t> makeBatch()
    {
        std::vector<uint8_t> bytes(kBatch * sizeof(CMSG));
        for (uint32_t i = 0; i < kBatch; ++i) {
            CMSG frame{};
            // Identifiers repeat every 2,048 frames, so i = 2,049 gives identifier 1, while the
            // payload's first four bytes hold the full i.
            frame.id = int32_t(i & 0x7FF);
            frame.len = 8;
            std::memcpy(frame.data, &i, sizeof i);
            std::memcpy(&bytes[i * sizeof(CMSG)], &frame, sizeof frame);
        }
        return bytes;
    }

    // Declared before the handles, which are built from it and so are destroyed first.
    NetDescriptor net_;
    FILE_CONTEXT sender_{net_};
    FILE_CONTEXT receiver_{net_};
    std::vector<uint8_t> batch_ = makeBatch();
};

// Write a batch, then read it, on one thread.
void BM_PhantbusWriteThenRead(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        bench.writeBatch();
        bench.readBatch();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhantbusWriteThenRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// A writer thread and a reader thread at once; the writer waits for the
// reader before each new batch, so that no frame is lost.
void BM_PhantbusWriterAndReaderThreads(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        std::thread reader([&bench] { bench.readBatch(); });
        bench.writeBatch();
        reader.join();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
// The default CPU clock covers only the benchmark's main thread and would miss the reader's work
// and the time spent blocked.
BENCHMARK(BM_PhantbusWriterAndReaderThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
