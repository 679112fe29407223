// Values per second that grafon-engine's acquisition takes from 32 curves
// fed by this process through the driver host on net 42, paced at a given
// frame rate (default 212,770 frames/s: ten times a full 1 Mbit/s bus), and
// the frames lost on the way. Usage: grafon_acquire_throughput [frames] [rate, 0: flat out]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "grafon_bench_support.h"
#include "vylan/vylan.h"

namespace {

constexpr int kCurves = 32;
constexpr int kFirstId = 0x100;
constexpr int kBatch = 500;

}  // namespace

int main(int argc, char** argv)
{
    using namespace grafon_bench;
    const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
    const double rate = argc > 2 ? std::atof(argv[2]) : 212770.0;
    const auto folder = makeFolders();
    const auto project = writeCurveProject(folder, kCurves, kFirstId);
    // The engine must report "acquiring" before the first frame is sent; frames sent earlier would
    // be counted as lost although nobody was listening yet.
    Child engine({programPath("grafon-engine"), "acquire", project.string(), (folder / "run.gfndat").string()});
    if (engine.readLine() != "acquiring") {
        std::fprintf(stderr, "grafon-engine did not start acquiring\n");
        return 1;
    }
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(42, 0, 16384, 10, 1000, 0, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "cannot open net 42\n");
        return 1;
    }
    std::vector<CMSG> batch(kBatch);
    long sent = 0;
    const double start = nowSeconds();
    while (sent < frames) {
        // The last batch may be shorter: 1,200 frames go out as 500, 500 and 200.
        const int count = int(std::min<long>(kBatch, frames - sent));
        for (int i = 0; i < count; ++i) {
            CMSG& f = batch[std::size_t(i)];
            // Numbering follows sent, so frames that a write did not take are built again with the
            // same numbers. Frame 300 goes to identifier 0x100 + 12 with the data bytes 0x2C and
            // 0x01, the low 16 bits of 300.
            const long n = sent + i;
            f.id = kFirstId + int(n % kCurves);
            f.len = 2;
            f.data[0] = std::uint8_t(n);
            f.data[1] = std::uint8_t(n >> 8);
        }
        // Goes in as the number offered and comes back as the number taken. After a failed write
        // sent is unchanged, and the same batch is offered again.
        std::int32_t written = count;
        if (canWrite(handle, batch.data(), &written, nullptr) != VYLAN_SUCCESS)
            continue;
        sent += written;
        if (rate > 0) {
            // The due time is reckoned from the start, not from the previous batch, so a late
            // batch is caught up and delays do not add up. At the default rate 500 frames take
            // about 2.35 ms.
            const double due = start + double(sent) / rate;
            while (nowSeconds() < due)
                std::this_thread::yield();
        }
    }
    // Taken before the pause below, which would otherwise lower both rates.
    const double seconds = secondsSince(start);
    canClose(handle);
    // Leaves the engine time to take frames still on their way before its input is closed.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine.closeInput();
    const std::string samples = engine.readLine();
    engine.wait();
    // The number follows the eight characters of "samples "; -1 stands for a missing or different
    // answer.
    const long received = samples.rfind("samples ", 0) == 0 ? std::atol(samples.c_str() + 8) : -1;
    std::printf("curves %d, frames sent %ld in %.3f s: %.0f frames/s offered\n", kCurves, sent, seconds,
                double(sent) / seconds);
    std::printf("values taken %ld (%.0f values/s), lost %ld\n", received, double(received) / seconds, sent - received);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
