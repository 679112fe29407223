// Registry speed: the driver host reads dozens of values at start, a monitor
// writes a handful at exit, the configuration applet hundreds on Apply.
#include "registry/registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A registry shaped like a configured machine: 100 gateway instances of
// 7 values each.
reg::Key populatedKey()
{
    const auto key = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet").value;
    for (int n = 0; n < 100; ++n) {
        for (const char* name : {"PeerPort", "Net", "ConnTimeout", "CmdTimeout", "KeepAliveTime", "ServerSendTimeout"})
            key.setDword(name + std::to_string(n), 2500);
        key.setString("PeerName" + std::to_string(n), "192.168.1.10");
    }
    return key;
}

void queryDword(benchmark::State& state)
{
    const auto key = populatedKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(key.queryDword("KeepAliveTime57").value);
}
BENCHMARK(queryDword);

// A value read right after another process replaced the file: parses it again.
void queryDwordAfterOutsideChange(benchmark::State& state)
{
    const auto key = populatedKey();
    const auto file = reg::registryFile(reg::Root::Machine);
    const auto copy = file.string() + ".copy";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(copy, file);
        state.ResumeTiming();
        benchmark::DoNotOptimize(key.queryDword("KeepAliveTime57").value);
    }
}
BENCHMARK(queryDwordAfterOutsideChange);

void setDword(benchmark::State& state)
{
    const auto key = populatedKey();
    std::uint32_t number = 0;
    for (auto _ : state)
        key.setDword("KeepAliveTime57", ++number);
}
BENCHMARK(setDword);

}  // namespace

int main(int argc, char** argv)
{
    // Never touch the user's own registry.
    char folder[] = "/tmp/registry-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("ORVEK_CONFIG_DIR", folder, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
