/*
 * Tests the id table and the project file, which meet in the text list of disabled ids. The table
 * tests count made-up frames through countFrame() and check the cells, marks and totals that
 * result. The project tests write and read files in a scratch folder, and cover the round trip,
 * defaults for absent attributes, the search for the log and the error texts.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "replay/id_table.h"
#include "replay/project_file.h"
#include "testsupport/test_folders.h"

namespace replay {
namespace {

// Builds the map as an import would, one countFrame() call per frame, so the table is tested on
// real counts. A count of 0 adds no entry.
IdStatisticsMap statisticsOf(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> idsAndCounts)
{
    IdStatisticsMap map;
    for (const auto& [id, count] : idsAndCounts) {
        ReplayFrame f;
        f.id = id;
        f.len = 8;
        for (std::uint32_t i = 0; i < count; ++i)
            countFrame(map, f);
    }
    return map;
}

TEST(IdTable, RowsCellsAndSummaries)
{
    IdStatisticsMap map = statisticsOf({{0x123, 3}, {kIdFlag29Bit | 0x456, 2}, {kIdFlagEvent | 5, 1}});
    ReplayFrame fd;
    fd.id = 0x123;
    // An FD frame of DLC 13, which is 32 bytes. The second flag means no rate switch here, so row
    // 0 gets 4 frames in all, 3 under length 8 and 1 under 13, while its remote cell stays empty.
    fd.len = kLenFd | kLenRemoteOrNoBrs | 13;
    countFrame(map, fd);
    IdTable table;
    table.reset(map);
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cellText(0, kColumnIdHex), "0x123");
    // Decimal ids of 11-bit and event rows are padded to nine characters; the 29-bit row is not.
    EXPECT_EQ(table.cellText(0, kColumnIdDec), "      291");
    EXPECT_EQ(table.cellText(1, kColumnIdHex), "0x00000456");
    EXPECT_EQ(table.cellText(1, kColumnIdDec), "1110");
    EXPECT_EQ(table.cellText(2, kColumnIdHex), "EVENT");
    EXPECT_EQ(table.cellText(2, kColumnIdDec), "        5");
    EXPECT_EQ(table.cellText(0, kColumnCount), "        4");
    EXPECT_EQ(table.cellText(0, kColumnFirstLength + 8), "        3");
    EXPECT_EQ(table.cellText(0, kColumnFirstLength + 13), "        1");  // "Len 32"
    EXPECT_EQ(table.cellText(0, kColumnFdNoBrs), "        1");
    EXPECT_EQ(table.cellText(0, kColumnRemote), "");
    EXPECT_TRUE(table.hasFd(0));
    EXPECT_FALSE(table.isRowEnabled(2));
    table.setRowEnabled(2, true);
    EXPECT_FALSE(table.isRowEnabled(2));  // an event row cannot be checked
    // The 4 frames of row 0 and the 2 of row 1; the event does not count. Unchecking row 0 below
    // leaves 2 and takes away the sole FD frame.
    EXPECT_EQ(table.framesTotal(), 6u);
    EXPECT_TRUE(table.enabledFd());
    table.setRowEnabled(0, false);
    EXPECT_FALSE(table.enabledFd());
    EXPECT_EQ(table.framesTotal(), 2u);
    EXPECT_EQ(IdTable::columnTitles().size(), kIdColumnCount);
    EXPECT_EQ(IdTable::columnTitles()[kColumnFirstLength + 9], "Len 12");
}

TEST(IdTable, HeaderToggleRemembersTheMarks)
{
    IdTable table;
    // The header click goes round three states: all on, all off, then the marks the user had set.
    // Row 1 is unchecked first so that the last state differs from the first. The event row stays
    // off throughout.
    table.reset(statisticsOf({{1, 1}, {2, 1}, {3, 1}, {kIdFlagEvent | 1, 1}}));
    table.setRowEnabled(1, false);
    table.toggleAllByHeader();
    EXPECT_TRUE(table.isRowEnabled(0) && table.isRowEnabled(1) && table.isRowEnabled(2));
    EXPECT_FALSE(table.isRowEnabled(3));
    table.toggleAllByHeader();
    EXPECT_FALSE(table.anyEnabled());
    table.toggleAllByHeader();
    EXPECT_TRUE(table.isRowEnabled(0));
    EXPECT_FALSE(table.isRowEnabled(1));
    EXPECT_TRUE(table.isRowEnabled(2));
}

TEST(IdTable, DisabledIdsAreWholeEntries)
{
    IdTable table;
    table.reset(statisticsOf(
        {{0x1AB, 1}, {0x123, 1}, {kIdFlag29Bit | 0x1AB12345, 1}, {kIdFlag29Bit | 0x456, 1}, {kIdFlagEvent | 2, 1}}));
    // Rows are ordered by id with the flags included, not by order of arrival: row 0 is 0x123, row
    // 1 0x1AB, row 2 the 29-bit 0x456. The event row is off as well but does not appear in the
    // text.
    table.setRowEnabled(0, false);
    table.setRowEnabled(2, false);
    EXPECT_EQ(table.disabledIdsText(), QString("0x123;0x00000456;"));

    IdTable other;
    other.reset(statisticsOf({{0x1AB, 1}, {kIdFlag29Bit | 0x1AB12345, 1}}));
    other.applyDisabledIds("0x1AB12345;");
    EXPECT_TRUE(other.isRowEnabled(0));  // "0x1AB" only begins the 29-bit entry
    EXPECT_FALSE(other.isRowEnabled(1));
}

// A scratch folder per test, so the files of one test cannot be found by the log search of
// another.
class Project : public ::testing::Test {
protected:
    QString path(const char* name) const { return QString::fromStdString((folder_ / name).string()); }
    QString makeLog(const char* name) const
    {
        QFile log(path(name));
        log.open(QIODevice::WriteOnly);
        log.write("x");
        // The file is closed when log goes out of scope, so the byte is on disk before the caller
        // looks at the file's date.
        return log.fileName();
    }
    std::filesystem::path folder_ = orvek::test::makeScratchFolder("project");
};

TEST_F(Project, RoundTripWithTypedRatesAndDisabledIds)
{
    ProjectState state;
    state.dataFilePath = makeLog("a.qrmlog");
    state.netText = "42: Phantbus";
    state.calcSof = false;
    // A fractional rate, to show that typed values are not rounded to whole kbit on the way
    // through the file.
    state.calcNominalKbit = 83.3;
    state.calcDataKbit = 2000;
    state.hwSched = true;
    state.disabledIds = "0x123;0x00000456;";
    state.bitrate = BitrateSetting::fromBaud("BTR01", 0x802F0009u);
    state.bitrateChoiceName = "BTR01";
    state.repeat = {true, 500, 3};
    state.headerText = "[C1] Net number:\t42\n";
    QString message;
    ASSERT_TRUE(writeProjectFile(path("p.wydprj"), projectValuesOf(state), &message)) << message.toStdString();

    const std::optional<ProjectValues> read = readProjectFile(path("p.wydprj"), &message);
    ASSERT_TRUE(read);
    // The file attribute holds the bare name, although the state was given the whole path.
    EXPECT_EQ(read->file, "a.qrmlog");
    EXPECT_EQ(read->net, "42: Phantbus");
    EXPECT_FALSE(read->calcSofOn());
    EXPECT_TRUE(read->hwSchedOn());
    EXPECT_EQ(read->calcBaud.toDouble(), 83.3);
    EXPECT_EQ(read->disabledIds, "0x123;0x00000456;");
    EXPECT_EQ(read->bitrateName, "BTR01");
    // The baud value is rebuilt from the stored name and text together, and must come back bit for
    // bit.
    EXPECT_EQ(BitrateSetting::fromText(read->bitrateName, read->bitrate).vylanBaud(), 0x802F0009u);
    EXPECT_EQ(read->repeat, (ProjectRepeat{true, 500, 3}));
    EXPECT_FALSE(read->filever.isEmpty());
    // The stored date belongs to the log as it was when the project was written: the same date
    // raises no question, one 121 seconds later does.
    EXPECT_FALSE(dateCheckQuestion(*read, QFileInfo(state.dataFilePath).lastModified()));
    EXPECT_TRUE(dateCheckQuestion(*read, QFileInfo(state.dataFilePath).lastModified().addSecs(121)));
    EXPECT_EQ(locateProjectLog(path("p.wydprj"), *read).logPath, state.dataFilePath);
}

TEST_F(Project, DefaultsMovedLogsAndBadFiles)
{
    QFile bare(path("bare.wydprj"));
    bare.open(QIODevice::WriteOnly);
    // The root element's name does not matter to the reader, and attributes that are absent take
    // the defaults checked below.
    bare.write("<Other file=\"b.txt\" path=\"/nowhere\"/>");
    bare.close();
    QString message;
    std::optional<ProjectValues> v = readProjectFile(bare.fileName(), &message);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->calcBaud, "1000");
    EXPECT_EQ(v->calcBaudFdData, "8000");
    EXPECT_TRUE(v->calcSofOn());
    EXPECT_TRUE(v->hwSchedOn());
    EXPECT_EQ(v->repeat, ProjectRepeat{});
    EXPECT_FALSE(dateCheckQuestion(*v, QDateTime::currentDateTimeUtc()));  // no "filever": no check

    LogLocation location = locateProjectLog(bare.fileName(), *v);
    EXPECT_TRUE(location.logPath.isEmpty());
    EXPECT_TRUE(location.notFoundText.startsWith("The log data file \"b.txt\" not found!"));
    // The stored folder does not exist, so the log is found once a file of that name lies next to
    // the project.
    const QString beside = makeLog("b.txt");
    location = locateProjectLog(bare.fileName(), *v);
    EXPECT_EQ(location.logPath, beside);

    QFile broken(path("broken.wydprj"));
    broken.open(QIODevice::WriteOnly);
    // Cut off in the middle of a tag: the file can be read but not parsed, which has a different
    // message from a missing file.
    broken.write("<Rewynd");
    broken.close();
    EXPECT_FALSE(readProjectFile(broken.fileName(), &message));
    EXPECT_EQ(message, "Cannot parse xml-file \"" + broken.fileName() + "\"");
    EXPECT_FALSE(readProjectFile(path("missing.wydprj"), &message));
    EXPECT_EQ(message, "Cannot read file \"" + path("missing.wydprj") + "\"");
    EXPECT_FALSE(writeProjectFile(path("no/such/folder.wydprj"), ProjectValues{}, &message));
    EXPECT_TRUE(message.startsWith("Cannot write file "));

    // The suffix is compared with case, so an upper-case one is kept and the lower-case one added
    // after it.
    EXPECT_EQ(projectPathWithSuffix("test.WYDPRJ"), "test.WYDPRJ.wydprj");
    EXPECT_EQ(projectPathWithSuffix("test.wydprj"), "test.wydprj");
}

}  // namespace
}  // namespace replay
