// Node discovery against several nodes of our own, with foreign traffic on
// their answer identifiers.

#include "bus_fixture.h"
#include "dictora/viewer_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace std::chrono_literals;

namespace dictora::test {
namespace {

// Frames on answer identifiers that are no answer to the discovery.
class ForeignTraffic {
public:
    // Opens the handle before starting the thread, which writes to it at once. EXPECT is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    ForeignTraffic()
    {
        EXPECT_EQ(canOpen(kNet, 0, 16, 1, 1000, 1000, &handle_), VYLAN_SUCCESS);
        thread_ = std::thread([this] { run(); });
    }
    // The order matters: stop the loop, wait for the thread, and only then close the handle it
    // writes to. Destroying a thread that is still joinable would end the process.
    ~ForeignTraffic()
    {
        stop_ = true;
        thread_.join();
        canClose(handle_);
    }

private:
    void run()
    {
        // 0x584 and 0x58A are 0x580 plus 4 and 10, nodes the test never starts, so a row for
        // either would be a phantom. Bytes 1 and 2 hold the index, low byte first: 0x08, 0x10 is
        // 0x1008.
        const CMSG frames[] = {
            {0x584, 8, 0, {}, {0x43, 0x08, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04}},  // an answer for 0x1008
            {0x584, 8, 0, {}, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}},  // an abort
            {0x58A, 2, 0, {}, {0x43, 0x00}},  // too short
            {0x58A, 8, 0, {}, {0x60, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}},  // a download answer
        };
        // Long enough to overlap the discovery's requests and answers.
        const auto end = std::chrono::steady_clock::now() + 1200ms;
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            for (const CMSG& frame : frames) {
                // The count is passed by a pointer the call may write through, so it is set to 1
                // again for each frame.
                int32_t one = 1;
                canWrite(handle_, &frame, &one, nullptr);
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    // Atomic because the destructor sets it in the test's thread while run reads it in the other.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The discovery requests each identifier got.
std::map<int32_t, int> deviceTypeRequests(const std::vector<CMSG>& frames)
{
    std::map<int32_t, int> requests;
    for (const CMSG& frame : frames) {
        // 0x40 starts an SDO upload request; the bytes 0x00, 0x10, 0x00 are index 0x1000, low byte
        // first, and subindex 0. Other frames are ignored, the foreign ones included.
        if (frame.data[0] == 0x40 && frame.data[1] == 0x00 && frame.data[2] == 0x10 && frame.data[3] == 0x00) {
            ++requests[frame.id];
        }
    }
    return requests;
}

QStringList nodeRows(const ObjectListModel& list)
{
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList texts;
        for (const QString& text : list.row(row).text) {
            texts << text;
        }
        rows << texts.join(QLatin1Char('|'));
    }
    // Sorted so that the order in which nodes answer does not matter. The order is by text, so
    // "Mod|200" would come before "Mod|3".
    rows.sort();
    return rows;
}

QStringList textsOf(const std::vector<Message>& messages)
{
    QStringList texts;
    for (const Message& message : messages) {
        texts << message.text;
    }
    return texts;
}

class Discovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setUpBus(); }
    void SetUp() override
    {
        engine.setNet(kNet);
        // The assertion ends the test before its body when the bus has no known bit rate.
        ASSERT_TRUE(engine.ShowBitrate().known);
    }
    ViewerEngine engine;
};

TEST_F(Discovery, ListsTheNodesThatAnswerOnceEachAndNoPhantoms)
{
    NodeProcess node3(3), node5(5), node9(9);
    // Created before the discovery so that its requests are recorded.
    BusListener bus;
    std::vector<Message> messages;
    {
        // The inner block ends the foreign traffic as soon as FindModules returns, while messages
        // outlives it for the checks.
        ForeignTraffic foreign;
        messages = engine.FindModules();
    }
    EXPECT_TRUE(messages.empty()) << textsOf(messages).join(QLatin1Char('\n')).toStdString();
    const QStringList expected{
        QStringLiteral("Mod|3|00020191|Profile|401||||||Orvek test node 3"),
        QStringLiteral("Mod|5|00020191|Profile|401||||||Orvek test node 5"),
        QStringLiteral("Mod|9|00020191|Profile|401||||||Orvek test node 9"),
    };
    EXPECT_EQ(nodeRows(engine.list()), expected);
    EXPECT_FALSE(engine.session().isOpen());

    const auto requests = deviceTypeRequests(bus.frames());
    // 127 identifiers in all, with one request for each of 0x601 to 0x67F below, leaves no room
    // for a request elsewhere or a repeated one.
    EXPECT_EQ(requests.size(), 127u);
    for (int32_t node = 1; node <= 127; ++node) {
        EXPECT_EQ(requests.count(0x600 + node) ? requests.at(0x600 + node) : 0, 1) << "node " << node;
    }
}

TEST_F(Discovery, RequestsInsideTheAnswerRangeAreSkippedWithAWarning)
{
    // With 255 nodes the answers of the default bases reach 0x67F, where
    // the requests of nodes 1-127 lie.
    NodeProcess node3(3), node200(200);
    engine.setFind255(true);
    BusListener bus;
    const std::vector<Message> messages = engine.FindModules();
    // Node 3 is running but missing from the list: its request identifier 0x603 lies among the
    // answers 0x581 to 0x67F, so it is never asked.
    EXPECT_EQ(nodeRows(engine.list()),
              QStringList{QStringLiteral("Mod|200|00020191|Profile|401||||||Orvek test node 200")});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("SDO Ids specified with command line options /Rx, /Tx or /xfind overlap."));
    EXPECT_EQ(messages[0].icon, kIconWarning);
    const auto requests = deviceTypeRequests(bus.frames());
    // Nodes 128 to 255 remain, which is 128 requests. The map is ordered by identifier, so its
    // ends are the lowest, 0x600 + 128 = 0x680, and the highest, 0x600 + 255 = 0x6FF.
    EXPECT_EQ(requests.size(), 128u);
    EXPECT_EQ(requests.begin()->first, 0x680);
    EXPECT_EQ(requests.rbegin()->first, 0x6FF);
}

TEST_F(Discovery, AnEmptyNetAndANetThatCannotBeOpened)
{
    // No node is started here. An empty net is reported both as a row and as a message, while the
    // net that cannot be opened below gives only a row.
    const std::vector<Message> messages = engine.FindModules();
    EXPECT_EQ(nodeRows(engine.list()), QStringList{QStringLiteral("||||||||||no modules found.")});
    EXPECT_EQ(textsOf(messages), QStringList{QStringLiteral("No modules found.")});

    engine.setNet(7);
    // Repeated because the bit rate found in SetUp was that of the previous net.
    engine.ShowBitrate();
    EXPECT_TRUE(engine.FindModules().empty());
    EXPECT_EQ(nodeRows(engine.list()), QStringList{QStringLiteral("||||||||||Invalid net.")});
}

}  // namespace
}  // namespace dictora::test
