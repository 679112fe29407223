// The monitor's net session against the driver host: one open and close
// of net 42 with both handles, bit rate, events and identifier enables, and
// one scan of all 256 net numbers for the Net list. Run with
// ORVEK_RUNTIME_DIR and ORVEK_CONFIG_DIR pointing at scratch folders.
#include "linked_entry_points.h"
#include "net/bitrate_box.h"
#include "net/net_probe.h"
#include "net/net_session.h"

#include <benchmark/benchmark.h>

namespace {

class QuietSink : public net::MessageSink {
public:
    int Show(const std::string&, const std::string&, unsigned) override { return net::kIdOk; }
    void SetRemoteError(const std::string&) override { }
};

void OpenAndCloseNet(benchmark::State& state)
{
    const NetEntryPoints vylan = allEntryPoints();
    QuietSink sink;
    net::IdEnableTables tables;
    tables.EnableAll(net::kIdTableSize);
    CAcceptanceFilter filter(vylan, sink);
    filter.AddRange(IdRange::All());
    net::NetSession session(vylan, sink, tables, filter);
    net::NetOpenRequest request;
    request.net = 42;
    request.bitrateWord = 2;  // 500 kbit/s
    for (auto _ : state) {
        if (!session.OpenNet(request, false)) {
            state.SkipWithError("net 42 did not open");
            break;
        }
        filter.Attach(session.State().rxHandle);
        net::ApplyIdEnables(tables, vylan, session.State().rxHandle, sink, nullptr);
        session.CloseNet();
    }
}
BENCHMARK(OpenAndCloseNet)->Unit(benchmark::kMillisecond);

void ScanAllNets(benchmark::State& state)
{
    const NetEntryPoints vylan = allEntryPoints();
    net::NetNameTable names;
    int listed = 0;
    for (auto _ : state) {
        net::NetScanRequests requests;
        requests.requested = 1;
        listed = 0;
        net::NetScanSink sink{[] {}, [&](const std::string&, bool) { ++listed; }};
        net::RunNetScans(
            vylan, false, names, [] { return std::string(); }, requests, sink);
    }
    state.counters["listed"] = listed;
}
BENCHMARK(ScanAllNets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
