// The index scan over a node of our own: a block, a full scan to the last
// index, a stop from another thread and the refresh of scanned rows.

#include "dictora/viewer_engine.h"
#include "node_suite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace dictora::test {
namespace {

constexpr int kNode = 6;

// Joins the cells of a row with bars so that a whole list compares as plain strings. The eleven
// columns give ten bars, so an empty row reads as ten bars and nothing else.
QStringList rowsOf(const ObjectListModel& list)
{
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList texts;
        for (const QString& text : list.row(row).text) {
            texts << text;
        }
        rows << texts.join(QLatin1Char('|'));
    }
    return rows;
}

class IndexScan : public EngineOnNode {
protected:
    // The node starts once for the suite and keeps its dictionary between tests: a value that one
    // test writes is still there for the tests after it.
    static void SetUpTestSuite() { startNode(kNode); }
};

TEST_F(IndexScan, ABlockListsEveryIndexThatExists)
{
    engine.setIndex(0x1018);
    const ScanOutcome outcome = engine.ScanIndexRange(false);
    // An empty row marks a gap in the indexes: 1000 and 1001 follow each other directly, while
    // 1001 and 1008 have one between them. Numbers are widened to eight digits whatever their size
    // on the node, and the device name, too long for a number, shows as "exists".
    const QStringList expected{
        QStringLiteral("||S C A N|Object code|Data type|sub0|sub1|...............|...............||Obj-Name"),
        QStringLiteral("Idx||1000|||00020191|||||Device type"),
        QStringLiteral("Idx||1001|||00000000|||||Error register"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1008|VAR|VISIBLE_STRING|exists|||||Manufacturer device name"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1010|ARRAY|UNSIGNED32|00000003|00000003||||Store parameters"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1017|||000003E8|||||Producer heartbeat time"),
        QStringLiteral("Idx||1018|RECORD|IDENTITY|00000004|000004D2||||Identity object"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1400|||00000002|00000206||||Receive PDO communication parameter"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1600|||00000001|60000108||||Receive PDO mapping parameter"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1800|||00000002|00000186||||Transmit PDO communication parameter"),
        QStringLiteral("||||||||||"),
        QStringLiteral("Idx||1A00|||00000001|60010108||||Transmit PDO mapping parameter"),
    };
    EXPECT_EQ(rowsOf(engine.list()), expected);
    EXPECT_EQ(outcome.description, QStringLiteral("   Index scan [1000..1FFF] finshed!"));
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].text, QStringLiteral("Index scan finished!"));
    EXPECT_TRUE(engine.scanShown());
    EXPECT_FALSE(engine.scanRunning());
    EXPECT_FALSE(engine.session().isOpen());

    // A scan row picks its index.
    engine.UpdateFromSelection(9);
    EXPECT_EQ(engine.index(), 0x1018u);
}

TEST_F(IndexScan, AFullScanEndsWithTheLastIndex)
{
    // The start is rounded down to its block, E000, so the scan covers FFFF - E000 + 1 = 0x2000
    // indexes and calls back once for each.
    engine.setIndex(0xE123);
    QStringList descriptions;
    const ScanOutcome outcome =
        engine.ScanIndexRange(true, [&](const QString& description) { descriptions << description; });
    // Without the heading one row is left, as no empty row comes before the first index found.
    EXPECT_EQ(rowsOf(engine.list()).mid(1), QStringList{QStringLiteral("Idx||FFFF|||00000022|||||")});
    EXPECT_EQ(descriptions.size(), 0x2000);
    EXPECT_EQ(descriptions.last(), QStringLiteral("    Stop Index scan (ESC)  -  FFFF"));
    EXPECT_EQ(outcome.description, QStringLiteral("   Index scan [E000..FFFF] finshed!"));
}

TEST_F(IndexScan, AStopFromAnotherThreadEndsItWithinOneIndex)
{
    engine.setIndex(0x2000);
    std::atomic<int> scanned{0};
    std::atomic<int> scannedAtStop{-1};
    std::thread stopper([&] {
        while (scanned.load() < 50) {
            std::this_thread::yield();
        }
        // Counted once the request is made: the scan may go on until then.
        engine.requestStop();
        scannedAtStop = scanned.load();
    });
    const ScanOutcome outcome = engine.ScanIndexRange(true, [&](const QString&) { ++scanned; });
    // Joined before the counters are compared, since scannedAtStop is still -1 until the other
    // thread has stored its count.
    stopper.join();
    EXPECT_TRUE(outcome.aborted);
    // The one extra call allows for the index that was under way when the count was taken.
    EXPECT_LE(scanned.load(), scannedAtStop.load() + 1);
    // The callback also runs for the last index scanned, hence the minus one: 51 calls from 2000
    // end at 2032.
    EXPECT_EQ(outcome.description,
              QString::asprintf("   Index scan [2000..%04X] aborted!", 0x2000 + scanned.load() - 1));
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].text, QStringLiteral("Index scan aborted!"));

    // Ended by closing the dialog: no message.
    const ScanOutcome closed = engine.ScanIndexRange(false, [&](const QString&) { engine.stopScanForClose(); });
    EXPECT_TRUE(closed.aborted);
    EXPECT_TRUE(closed.messages.empty());
}

TEST_F(IndexScan, RefreshReadsTheScannedRowsAgain)
{
    engine.setIndex(0x2000);
    engine.ScanIndexRange(false);
    EXPECT_EQ(engine.list().text(1, kColHiUns), QStringLiteral("00000000"));
    // Lowest byte first, as SDO data travels: these four bytes are read back as 0x11223344.
    const uint8_t value[4] = {0x44, 0x33, 0x22, 0x11};
    uint32_t abortCode = 0;
    // This write goes to the node past the list, so row 1 keeps the old value until the refresh
    // reads it again.
    ASSERT_EQ(engine.session().SdoDownload(kNet, kNode, 0x2000, 0, value, 4, &abortCode), MCAL_OK);
    engine.RefreshScannedItems();
    EXPECT_EQ(engine.list().text(1, kColHiUns), QStringLiteral("11223344"));
    EXPECT_FALSE(engine.session().isOpen());
}

}  // namespace
}  // namespace dictora::test
