// What the user waits for with profiles and what a test system waits for per
// remote command: storing and reading a full Lumora.ini, and one command
// line's round trip over TCP through the line server.
#include "profiles/profile_file.h"
#include "remote/line_server.h"
#include "remote/remote_commands.h"
#include "scratch_folders.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

namespace {

// A profile as a configured monitor writes it: ranges, a bit-rate table.
profiles::MonitorProfile configuredProfile()
{
    profiles::MonitorProfile profile;
    // The identifier table is optional in a profile; it has to be created before it can be filled.
    profile.activeIds.emplace();
    profile.activeIds->fill(0x0F);
    profile.ranges29 = std::vector<profiles::Range29>();
    // Twenty separate ranges of 4096 identifiers: i = 1 gives 0x10000 to 0x10FFF, and the last
    // starts at 0x130000.
    for (std::uint32_t i = 0; i < 20; ++i)
        profile.ranges29->push_back({i * 0x10000, i * 0x10000 + 0xFFF});
    for (int i = 0; i < 10; ++i) {
        auto entry = std::make_unique<processing::BitrateEntry>();
        entry->name = "rate " + std::to_string(i);
        entry->setting.mode = VYLAN_BITRATE_MODE_INDEX;
        entry->setting.nominal.value = std::uint32_t(i);
        // The table owns its entries through unique pointers, so each one is moved in.
        profile.bitrates.push_back(std::move(entry));
    }
    profile.trigger.output.filename = "/home/user/logs/run.qrmlog";
    return profile;
}

std::string iniPath()
{
    // Static, so the folder is made on the first call and both profile benchmarks use the same
    // file path.
    static const std::filesystem::path folder = bench::makeScratchFolders("profile-bench");
    return (folder / "Lumora.ini").string();
}

void storeCurrentSettings(benchmark::State& state)
{
    // Built outside the loop: only the writing is timed, and from the second iteration on it
    // replaces an existing file.
    const profiles::MonitorProfile profile = configuredProfile();
    const std::string path = iniPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(profiles::WriteMonitorProfile(path, profile, false, {8, 23}));
}
BENCHMARK(storeCurrentSettings)->Unit(benchmark::kMillisecond);

void readProfile(benchmark::State& state)
{
    const std::string path = iniPath();
    // Writes the file itself, so this benchmark also works when it is the only one selected.
    profiles::WriteMonitorProfile(path, configuredProfile(), false, {8, 23});
    for (auto _ : state)
        benchmark::DoNotOptimize(profiles::ReadMonitorProfile(path, false));
}
BENCHMARK(readProfile)->Unit(benchmark::kMillisecond);

// The window answers at once: what is measured is the server's part.
struct ImmediateTarget final : remote::CommandTarget {
    int Send(int, const std::string&, std::string&) override { return remote::kIdle; }
    void Post(int) override { }
};

void remoteStatusRoundTrip(benchmark::State& state)
{
    ImmediateTarget target;
    remote::Session session;
    remote::LineServer server;
    // The handler refers to target and session, so both are declared before the server and outlive
    // it.
    server.Start([&](const std::string& line) { return remote::ExecuteRemoteCommandLine(target, session, line); });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is asked for after Start, when the server has one to connect to.
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    char answer[64];
    for (auto _ : state) {
        ::send(client, "status\r\n", 8, MSG_NOSIGNAL);
        std::size_t received = 0;
        // The answer is complete at 11 bytes. TCP may deliver it in pieces, say 4 and then 7, so
        // reading goes on behind what has already arrived.
        while (received < 11) {
            const ssize_t count = ::recv(client, answer + received, sizeof answer - received, 0);
            if (count <= 0)
                break;
            received += std::size_t(count);
        }
    }
    ::close(client);
    // Comes after the client's socket is closed, so the server has no open connection from here
    // left to serve; the wait is limited to five seconds.
    server.Stop(std::chrono::seconds(5));
}
BENCHMARK(remoteStatusRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
