// Reading objects of a node of our own on the virtual bus into the list:
// rows of every length, type and failure, and the stop rules of the modes.

#include "dictora/row_format.h"
#include "dictora/viewer_engine.h"
#include "node_suite.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace dictora::test {
namespace {

constexpr int kNode = 5;

// A row as its 11 texts joined by "|" and its display type after a "#".
QString rowText(const ObjectListModel& list, int row)
{
    QStringList texts;
    for (const QString& text : list.row(row).text) {
        texts << text;
    }
    return texts.join(QLatin1Char('|')) + QStringLiteral("#") + QString::number(list.DisplayType(row));
}

QStringList rowsOf(const ObjectListModel& list)
{
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        rows << rowText(list, row);
    }
    return rows;
}

// Hex to FLOAT of a failure row.
const QString kFailed = QStringLiteral("...............|").repeated(8).chopped(1);

class ObjectRows : public EngineOnNode {
protected:
    static void SetUpTestSuite() { startNode(kNode, {"--silent"}); }
    QStringList read(uint32_t index, Structure structure = Structure::General, int mode = kReadStopAtFailure)
    {
        engine.setIndex(index);
        engine.setStructure(structure);
        result = engine.ReadIndex(mode);
        EXPECT_FALSE(engine.session().isOpen()) << "the session lives for one action";
        return rowsOf(engine.list());
    }

    bool result = false;
};

TEST_F(ObjectRows, ValuesOfEveryLengthInEveryFormat)
{
    struct Case {
        uint32_t index;
        QString row0;
    };
    const Case cases[] = {
        // Device type: the profile number in low uns, display type UNSIGNED32.
        {0x1000, " 0:|4|00020191|     131473 |     131473 |     2 |    401 |     2 |    401 | 0.000000 |....#7"},
        {0x1001, " 0:|1|00000000|          0 |          0 |     0 |      0 |     0 |      0 ||.#5"},
        {0x1017, " 0:|2|000003E8|       1000 |       1000 |     0 |   1000 |     0 |   1000 ||..#6"},
        // Three bytes have no type of their own; FLOAT only for 0 and 4 bytes.
        {0x2008, " 0:|3|00302010|    3153936 |    3153936 |    48 |   8208 |    48 |   8208 ||. 0#0"},
        {0x2004, " 0:|4|3FC00000| 1069547520 | 1069547520 | 16320 |      0 | 16320 |      0 | 1.500000 |...?#7"},
        // The letter A and the byte 1.
        {0x2002, " 0:|2|00000141|        321 |        321 |     0 |    321 |     0 |    321 ||A.#6"},
        // Eight bytes: from the last to the first, FLOAT untouched, UNSIGNED64.
        {0x2001, " 0:|8|0807060504030201| 578437695752307201 | 578437695752307201 | 134678021 | 67305985 | 134678021 | "
                 "67305985 ||........#16"},
        // More than four bytes: every byte after the first four, a visible string.
        {0x2003, " 0:|6|6C6C6548 - 48.65.6C.6C.6F.21 |...|...|...|...|...|...|...|Hello!#9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::asprintf("%04X", c.index).toStdString());
        const QStringList rows = read(c.index, Structure::Var);
        ASSERT_EQ(rows.size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(rows[0], c.row0);
        EXPECT_TRUE(result);
    }
    // A VAR with a structure entry: subindex 255 follows.
    EXPECT_EQ(read(0x1008, Structure::Var).last(), QStringLiteral("255:|4|00000907||||||||VAR - VISIBLE_STRING#0"));
    EXPECT_EQ(engine.description(), QStringLiteral("1008 Manufacturer device name"));
}

TEST_F(ObjectRows, RecordAndArrayWithHeaderAndStructureRows)
{
    const QStringList identity = read(0x1018, Structure::Record);
    const QStringList expected{
        QStringLiteral(" 0:|1|00000004|          4 |          4 |     0 |      4 |     0 |      4 ||array/record "
                       "[subentries=4]#5"),
        QStringLiteral(" 1:|4|000004D2|       1234 |       1234 |     0 |   1234 |     0 |   1234 | 0.000000 |....#7"),
        QStringLiteral(" 2:|4|00001234|       4660 |       4660 |     0 |   4660 |     0 |   4660 | 0.000000 |4...#7"),
        QStringLiteral(" 3:|4|00010002|      65538 |      65538 |     1 |      2 |     1 |      2 | 0.000000 |....#7"),
        QStringLiteral(" 4:|4|12345678|  305419896 |  305419896 |  4660 |  22136 |  4660 |  22136 | 0.000000 |xV4.#7"),
        QStringLiteral("255:|4|00002309||||||||RECORD - IDENTITY#0"),
    };
    EXPECT_EQ(identity, expected);
    EXPECT_EQ(engine.list().itemData(5), 255);

    // Store parameters: the group names and the flags the node reports.
    const QStringList store = read(0x1010, Structure::Array);
    ASSERT_EQ(store.size(), 5);
    EXPECT_EQ(store[1],
              QStringLiteral(" 1:|4|00000003|          3 |          3 |     0 |      3 |     0 |      3 ||save all "
                             "        on_cmd(1)   auto_save(2)#7"));
    EXPECT_EQ(store[2],
              QStringLiteral(" 2:|4|00000001|          1 |          1 |     0 |      1 |     0 |      1 ||save "
                             "comm   on_cmd(1)#7"));
    EXPECT_EQ(store[3].section(QLatin1Char('|'), 10), QStringLiteral("save app    #7"));
    EXPECT_EQ(store[4], QStringLiteral("255:|4|00000708||||||||ARRAY - UNSIGNED32#0"));
}

TEST_F(ObjectRows, StopRulesOfReadAndScan)
{
    // Read: a write-only subindex shows its failure and reading goes on; a
    // subindex that does not exist ends it without a row.
    const QStringList read0 = read(0x2006);
    ASSERT_EQ(read0.size(), 4) << read0.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read0[2], QStringLiteral(" 2:||") + kFailed +
                            QStringLiteral("|ABORT(196) $(0601.0001) Attempt to read a write only object.#0"));
    EXPECT_EQ(read0[3],
              QStringLiteral(" 3:|4|FFFFFFFE| 4294967294 |         -2 | 65535 |  65534 |    -1 |     -2 ||....#7"));

    // Scan: every subindex 0-255 with every failure.
    const QStringList scan = read(0x2006, Structure::General, kReadAllSubindices);
    ASSERT_EQ(scan.size(), 256);
    EXPECT_EQ(scan[4], QStringLiteral(" 4:||") + kFailed +
                           QStringLiteral("|ABORT(196) $(0609.0011) Sub-index does not exist.#0"));
    EXPECT_EQ(scan[255].left(5), QStringLiteral("255:|"));

    // The first subindex missing: its failure row, and reading ends.
    const QStringList missing = read(0x3000);
    EXPECT_EQ(missing, QStringList{QStringLiteral(" 0:||") + kFailed +
                                   QStringLiteral("|ABORT(196) $(0602.0000) Object does not exist in the object "
                                                  "dictionary.#0")});
    EXPECT_FALSE(result);

    // A node that does not answer costs one timeout, in every mode.
    const QStringList silent = read(0x5000, Structure::General, kReadAllSubindices);
    EXPECT_EQ(silent, QStringList{QStringLiteral(" 0:||") + kFailed + QStringLiteral("|CAN_RX_TIMEOUT(1)#0")});
}

TEST_F(ObjectRows, EscapeEndsAReadAfterTheCurrentRow)
{
    engine.setIndex(0x2006);
    engine.setStructure(Structure::General);
    engine.ReadIndex(kReadAllSubindices, kWholeIndex, false, nullptr, [this](int rows) {
        if (rows == 3) {
            engine.requestStop();
        }
    });
    const QStringList rows = rowsOf(engine.list());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 10), QStringLiteral("ESCAPE PRESSED#0"));
}

TEST_F(ObjectRows, PlaceholdersAndWrittenRowsSendNothing)
{
    BusListener bus;
    const QStringList placeholders = read(0x2000, Structure::Var, kReadPlaceholders);
    ASSERT_EQ(placeholders.size(), 256);
    EXPECT_EQ(placeholders[7], QStringLiteral(" 7:||") + kFailed + QStringLiteral("|#0"));
    EXPECT_FALSE(result);

    // A write shown without reading back: the bytes written, marked; two
    // bytes leave the FLOAT column as it was.
    WrittenSubindexRecord written;
    written.length = 2;
    written.data[0] = 0xE8;
    written.data[1] = 0x03;
    EXPECT_TRUE(engine.ReadIndex(kReadWritten, 1, true, &written));
    EXPECT_EQ(rowText(engine.list(), 1),
              QStringLiteral(" 1:|2|000003E8|       1000 |       1000 |     0 |   1000 |     0 |   1000 "
                             "|...............|[WRITE] ..#0"));
    written.result = ABORT;
    written.abortCode = 0x06010002;
    EXPECT_FALSE(engine.ReadIndex(kReadWritten, 2, true, &written));
    EXPECT_EQ(engine.list().text(2, kColText),
              QStringLiteral("[WRITE] ABORT(196) $(0601.0002) Attempt to write a read only object."));
    EXPECT_TRUE(bus.frames(100).empty());
}

TEST_F(ObjectRows, RefreshOfOneRowKeepsItsType)
{
    read(0x1018, Structure::Record);
    engine.list().setDisplayType(2, kTypeInteger32);
    EXPECT_TRUE(engine.ReadIndex(kReadStopAtFailure, 2, true));
    EXPECT_EQ(
        rowText(engine.list(), 2),
        QStringLiteral(" 2:|4|00001234|       4660 |       4660 |     0 |   4660 |     0 |   4660 | 0.000000 |4...#4"));
    EXPECT_FALSE(engine.ReadIndex(kReadStopAtFailure, 6)) << "a row that does not exist";
}

TEST(ObjectRowsWithoutBitrate, ShowOnlyTheReason)
{
    ViewerEngine engine;
    engine.setNet(7);  // no board serves net 7
    EXPECT_EQ(engine.ShowBitrate().buttonText, QStringLiteral("no net"));
    EXPECT_FALSE(engine.ReadIndex(kReadStopAtFailure));
    ASSERT_EQ(engine.list().rowCount(), 1);
    EXPECT_EQ(engine.list().text(0, kColText), QStringLiteral("Invalid net or bitrate."));
}

}  // namespace
}  // namespace dictora::test
