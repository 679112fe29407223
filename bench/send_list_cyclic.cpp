// Cyclic sending of the monitor's send engine on net 42 of the driver host,
// measured by a receiving process on the virtual net, with software pacing.
//
// Prints, for one entry cyclic at 1 ms and one at 10 ms, how far the
// intervals between received frames deviate from the cycle (median and
// 99th percentile, in µs, from the driver's receive time stamps), and for
// 999 entries cyclic at 1 ms the frames per second received. The benchmark
// runs in settings and runtime folders of its own, so it starts its own
// driver host. send_list_cyclic --receive S FILE is the receiving process:
// it reads for S seconds and writes each frame's identifier and time stamp.
#include "linked_send_entry_points.h"
#include "scratch_folders.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kNet = 42;

struct Stamp {
    std::int32_t id;
    std::uint64_t timestamp;
};

int receive(double seconds, const char* file)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (openStandardIdReceiver(kNet, 20, handle) != VYLAN_SUCCESS)
        return 1;
    std::vector<Stamp> stamps;
    stamps.reserve(4'000'000);
    std::ofstream(std::string(file) + ".ready") << "ready\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<CMSG_T> frames(8192);
    while (std::chrono::steady_clock::now() < end) {
        std::int32_t count = static_cast<std::int32_t>(frames.size());
        if (canReadT(handle, frames.data(), &count, nullptr) != VYLAN_SUCCESS)
            continue;
        for (std::int32_t i = 0; i < count; ++i)
            stamps.push_back({frames[static_cast<std::size_t>(i)].id, frames[static_cast<std::size_t>(i)].timestamp});
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stamps.data()),
              static_cast<std::streamsize>(stamps.size() * sizeof(Stamp)));
    canClose(handle);
    return 0;
}

// Sends entries cyclic at cycleMs while a receiving process reads; returns
// what it received.
std::vector<Stamp> run(int entries, std::uint32_t cycleMs, double seconds, const std::filesystem::path& folder)
{
    const std::string file =
        (folder / ("received-" + std::to_string(entries) + "-" + std::to_string(cycleMs))).string();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string duration = std::to_string(seconds + 1.5);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--receive"),
                    const_cast<char*>(duration.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ) != 0)
        return {};
    for (int i = 0; i < 1000 && !std::filesystem::exists(file + ".ready"); ++i)
        std::this_thread::sleep_for(10ms);
    if (!std::filesystem::exists(file + ".ready")) {
        std::fprintf(stderr, "send_list_cyclic: the receiving process did not start\n");
        waitpid(child, nullptr, 0);
        return {};
    }

    sendengine::CSendEngine engine(linkedSendEntryPoints());
    engine.SetNet(kNet);
    for (int i = 0; i < entries; ++i) {
        engine.InsertSlot(i);
        CMSG_X frame{};
        frame.id = 0x100 + i;
        frame.len = 8;
        engine.SyncSlot(i, {frame, cycleMs, 0, true});
        engine.SetSlotCyclic(i, true);
    }
    engine.Start(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    engine.Start(false);
    engine.Shutdown();
    int status = 0;
    waitpid(child, &status, 0);

    std::ifstream in(file, std::ios::binary);
    std::vector<Stamp> stamps;
    Stamp stamp{};
    while (in.read(reinterpret_cast<char*>(&stamp), sizeof stamp))
        stamps.push_back(stamp);
    return stamps;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void reportPeriod(std::uint32_t cycleMs, const std::filesystem::path& folder, double ticksPerUs)
{
    const auto stamps = run(1, cycleMs, 5, folder);
    std::vector<double> deviations;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const double interval = static_cast<double>(stamps[i].timestamp - stamps[i - 1].timestamp) / ticksPerUs;
        deviations.push_back(std::abs(interval - 1000.0 * cycleMs));
    }
    std::printf("1 entry cyclic at %2u ms: %zu frames, deviation from the cycle: median %.1f us, p99 %.1f us, "
                "max %.1f us\n",
                cycleMs, stamps.size(), percentile(deviations, 0.5), percentile(deviations, 0.99),
                deviations.empty() ? 0.0 : *std::max_element(deviations.begin(), deviations.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--receive")
        return receive(std::atof(argv[2]), argv[3]);
    const std::filesystem::path folder = bench::makeScratchFolders("send_list_cyclic");
    if (folder.empty())
        return 1;
    VYLAN_HANDLE probe = VYLAN_NO_HANDLE;
    if (canOpen(kNet, 0, 1, 1, 0, 0, &probe) != VYLAN_SUCCESS)
        return 1;
    canSetBaudrate(probe, VYLAN_BAUD_NUMERIC | 1000000);
    std::uint64_t frequency = 0;
    canIoctl(probe, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency);
    const double ticksPerUs = static_cast<double>(frequency) / 1e6;

    reportPeriod(1, folder, ticksPerUs);
    reportPeriod(10, folder, ticksPerUs);

    const double seconds = 5;
    const auto stamps = run(999, 1, seconds, folder);
    std::map<std::int32_t, std::size_t> perId;
    for (const Stamp& s : stamps)
        ++perId[s.id];
    const double span =
        stamps.size() > 1 ? static_cast<double>(stamps.back().timestamp - stamps.front().timestamp) / (ticksPerUs * 1e6)
                          : 0;
    std::printf("999 entries cyclic at 1 ms: %zu frames of %zu entries in %.2f s: %.0f frames/s\n", stamps.size(),
                perId.size(), span, span > 0 ? static_cast<double>(stamps.size()) / span : 0.0);
    canClose(probe);
    std::filesystem::remove_all(folder);
    return 0;
}
