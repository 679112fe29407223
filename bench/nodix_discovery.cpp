// libnodix against 100 devices played by the simulator, inside a network
// namespace of the benchmark's own: how long one discovery takes until the
// last device is reported (callback mode), and how fast a caller reads every
// option of every device back out of the table.

#include "network_namespace.h"
#include "simulator_process.h"

#include "nodix/nodix.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr int kDevices = 100;

std::mutex reportMutex;
std::condition_variable reported;
// Reports since the last reset. The callback and the benchmark both touch it, so it is used only
// under reportMutex.
int discoveries = 0;

int countReport(int reason, int, int)
{
    // Other reasons are ignored, so they can neither wake the waiting benchmark nor raise the
    // count.
    if (reason == NODIX_REASON_DISCOVERED) {
        std::lock_guard lock(reportMutex);
        ++discoveries;
        reported.notify_all();
    }
    return 0;
}

std::string hundredDevices()
{
    std::string devices;
    for (int i = 0; i < kDevices; ++i) {
        char mac[32];
        // The last two bytes carry the device index, which makes each address unique: device 99
        // ends in 00:63.
        std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", i / 256, i % 256);
        // Nine options per device. Only the name and the serial number differ, as in SN-100007 for
        // device 7.
        devices += std::string("device ") + mac + "\noption 1 0 1 Device number " + std::to_string(i) +
                   "\noption 2 0 1 SN-" + std::to_string(100000 + i) +
                   "\noption 10 0 1 ORV-ETH-2\noption 3 0 2 192.0.2.10\noption 0x83 0 2 192.0.2.20\n"
                   "option 4 0 2 255.255.255.0\noption 7 0 0x84 0x01020304\noption 64 1 4 500000\n"
                   "option 65 1 0x81 CAN bit rate\n";
    }
    return devices;
}

void discoverHundredDevices(benchmark::State& state)
{
    for (auto _ : state) {
        {
            // The reset must come before the enumeration, or early reports would be wiped out. The
            // inner block releases the lock again, since countReport needs it.
            std::lock_guard lock(reportMutex);
            discoveries = 0;
        }
        nodixEnumerate(1, 0);
        std::unique_lock lock(reportMutex);
        // The condition is checked before sleeping, so reports that came in before this line still
        // count.
        if (!reported.wait_for(lock, std::chrono::seconds(5), [] { return discoveries >= kDevices; })) {
            state.SkipWithError("not every device was reported");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
// Real time, because the thread mostly sleeps here and CPU time would leave the waiting out.
BENCHMARK(discoverHundredDevices)->Unit(benchmark::kMillisecond)->UseRealTime();

void readEveryOption(benchmark::State& state)
{
    int clients = 0;
    nodixGetNumClients(&clients);
    int64_t options = 0;
    char value[256];
    for (auto _ : state) {
        for (int client = 1; client <= clients; ++client) {
            NodixOptDesc desc{};
            // Clients count from 1, options from 0; the first ordinal without an option ends a
            // device.
            for (int ordinal = 0; nodixGetOption(client, ordinal, &desc) == NODIX_OK; ++ordinal) {
                // Clears the top bit of the type, so 0x84 is asked for as 0x04. The length limit
                // of 255 fits the 256-byte buffer.
                NodixOptDesc asked{desc.id, desc.subid, 255, static_cast<uint8_t>(desc.type & 0x7F)};
                benchmark::DoNotOptimize(nodixGetConfData(client, &asked, value));
                ++options;
            }
        }
    }
    state.SetItemsProcessed(options);
}
BENCHMARK(readEveryOption)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come first: the simulator process inherits the namespace, and the library has to work
    // in the same one.
    if (const std::string reason = nodixtest::enterFreshNetworkNamespace(); !reason.empty()) {
        std::fprintf(stderr, "no network namespace: %s\n", reason.c_str());
        return 1;
    }
    nodixtest::SimulatorProcess simulator(hundredDevices());
    if (nodixInit(kDevices, countReport) != NODIX_OK)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs while the simulator still exists, as that is destroyed only when main returns.
    nodixCleanup();
    return 0;
}
