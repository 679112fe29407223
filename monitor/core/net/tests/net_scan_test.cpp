// The Net list's scan as its worker thread runs it: a request during a scan
// starts it over, the stop flag ends it after the net in hand.
#include "net/net_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counts open attempts. It is atomic because the scan thread raises it while the test polls it to
// see how far the scan has come.
std::atomic<int> opens{0};

// Nets 3 and 5 answer, every other net number is refused.
VYLAN_RESULT fakeOpen(int32_t net, uint32_t, int32_t, int32_t, int32_t, int32_t, VYLAN_HANDLE* handle)
{
    ++opens;
    // Slows the scan down so that the test can step in before it is through.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    *handle = 256 + net;
    return net == 3 || net == 5 ? VYLAN_SUCCESS : VYLAN_NET_NOT_FOUND;
}

VYLAN_RESULT fakeClose(VYLAN_HANDLE)
{
    return VYLAN_SUCCESS;
}

VYLAN_RESULT fakeInfo(VYLAN_HANDLE handle, uint32_t, void* argument)
{
    auto* info = static_cast<CAN_IF_INFO*>(argument);
    // The handle is 256 plus the net number, so the net is recovered by subtraction: 259 gives
    // BOARD3.
    std::snprintf(info->boardid, sizeof info->boardid, "BOARD%d", handle - 256);
    return VYLAN_SUCCESS;
}

NetEntryPoints fakeNets()
{
    NetEntryPoints vylan;
    vylan.canOpen = &fakeOpen;
    vylan.canClose = &fakeClose;
    vylan.canIoctl = &fakeInfo;
    return vylan;
}

// Collects what the scan reports. The callbacks hold a pointer to this object, so it must outlive
// the scan thread.
struct Listing {
    std::mutex mutex;
    std::vector<std::string> entries;
    int resets = 0;
    net::NetScanSink sink()
    {
        return {[this] {
                    std::lock_guard lock(mutex);
                    entries.clear();
                    ++resets;
                },
                [this](const std::string& text, bool selected) {
                    std::lock_guard lock(mutex);
                    entries.push_back(text + (selected ? " *" : ""));
                }};
    }
};

TEST(NetScan, ANewRequestStartsTheScanOverAndStopEndsIt)
{
    const NetEntryPoints vylan = fakeNets();
    net::NetNameTable names;
    names[5] = "Rig";
    net::NetScanRequests requests;
    requests.requested = 1;
    Listing listing;
    std::thread worker([&] {
        net::RunNetScans(
            vylan, false, names, [] { return std::string("5"); }, requests, listing.sink());
    });
    // Twenty opens put the scan past nets 3 and 5, so the restart has entries to clear, and a
    // missing reset would show as duplicates.
    while (opens < 20)
        std::this_thread::yield();
    ++requests.requested;  // a second drop-down during the scan
    worker.join();
    EXPECT_EQ(listing.resets, 2);
    // Net 5 shows its given name instead of the board's, and is marked because the current text is
    // "5".
    EXPECT_EQ(listing.entries, (std::vector<std::string>{"3 - BOARD3", "5 - Rig *"}));

    opens = 0;
    // A scan starts only while the requested number differs from the handled one.
    requests.requested = requests.handled + 1;
    std::thread stopped([&] {
        net::RunNetScans(
            vylan, false, names, [] { return std::string(); }, requests, listing.sink());
    });
    while (opens < 10)
        std::this_thread::yield();
    requests.stop = true;
    stopped.join();
    EXPECT_LT(opens, 256) << "the scan ended before the last net";
}

TEST(NetScan, NoNetAnsweringListsNoDriver)
{
    // With no entry points set nothing can be opened, and the list gets one placeholder entry
    // instead of staying empty.
    NetEntryPoints none;
    net::NetScanRequests requests;
    requests.requested = 1;
    Listing listing;
    net::RunNetScans(
        none, false, {}, [] { return std::string(); }, requests, listing.sink());
    EXPECT_EQ(listing.entries, std::vector<std::string>{"no driver"});
}

}  // namespace
