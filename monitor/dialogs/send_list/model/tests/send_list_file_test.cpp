// The send-list file: rows written byte for byte and read back.
#include "send_list/send_list_file.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace sendlist;

// Fills the data part of a line up to 64 fields. Each field in first takes three characters, two
// digits and a tab, so 20 given bytes are 60 characters and 44 zero fields follow.
std::string dataFields(const std::string& first = {})
{
    std::string fields = first;
    for (std::size_t i = first.size() / 3; i < 64; ++i)
        fields += "00\t";
    return fields;
}

// Sets only the raw identifier, length and data. The caller sets the booleans and then runs
// BuildLengthByte, as everyKind does.
SendListEntry entry(std::uint32_t id, std::uint16_t lengthFlags, std::initializer_list<std::uint8_t> data)
{
    SendListEntry e;
    e.frame.id = id;
    e.lengthFlags = lengthFlags;
    std::copy(data.begin(), data.end(), e.frame.data);
    return e;
}

// The batch row with a period and repetition, then one row of every kind.
std::vector<SendListEntry> everyKind()
{
    std::vector<SendListEntry> rows(1);
    rows[0].cycleMs = 250;
    rows[0].checked = true;

    SendListEntry fd = entry(0x123, 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    fd.isFd = fd.noBrs = fd.darMark = true;
    fd.counterMode = 3;  // "Count 16 LE"
    fd.description = "FD, no BRS";
    fd.checked = true;
    fd.cyclicOn = true;
    fd.cycleMs = 10;
    rows.push_back(fd);

    // A remote row has a length but no data, so its line must show 4 with zero bytes after it.
    SendListEntry remote = entry(0x1234567, 4, {});
    remote.is29Bit = remote.isRtr = true;
    rows.push_back(remote);

    // Zeros between two set bytes show that data is kept by position and not cut at the first
    // zero.
    SendListEntry count8 = entry(0x7FF, 8, {0xAA, 0, 0, 0, 0, 0, 0, 0x55});
    count8.counterMode = 1;  // "-c8"
    count8.darMark = true;
    count8.cyclicOn = true;
    count8.cycleMs = 1;
    count8.description = "\xE4"
                         "nderung \xB0"
                         "C";  // bytes of another code page stay as they are
    rows.push_back(count8);

    SendListEntry plain = entry(0x10, 3, {0xDE, 0xAD, 0xBE});
    plain.checked = true;
    plain.cycleMs = 5000;
    rows.push_back(plain);

    // This must follow the setting of the booleans, as the packed byte is built from them. The
    // batch row is left out because its line does not use its frame.
    for (std::size_t i = 1; i < rows.size(); ++i)
        BuildLengthByte(rows[i], false);
    return rows;
}

// Binary mode, so that the comparison sees the "\r\n" endings as they are on disk.
std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Checks the text against a literal, then the file against the text, and last the rows read from
// it. The literal is needed because a mistake made alike in writing and reading would pass a mere
// round trip.
TEST(SendListFileTest, EveryRowKindWritesItsLineAndReadsBackToTheSameBytes)
{
    const auto rows = everyKind();
    const std::string text = FormatSendListFile(rows);
    const std::string rule = "[--] " + std::string(46, '-') + "\r\n";
    const std::string expected =
        rule + "[--] Lumora Send List\r\n" + rule +
        "           0\tb \t \t \t            250\t \t         0\t00000000\t \t  0\t" + dataFields() + "\r\n" +
        "           1\tbc \t \t \t             10\tFD, no BRS\t       291\t00000123\tdF-B-c16LE\t 20\t" +
        dataFields("01\t02\t03\t04\t05\t06\t07\t08\t09\t0A\t0B\t0C\t0D\t0E\t0F\t10\t11\t12\t13\t14\t") + "\r\n" +
        "           2\t \t \t \t              0\t \t  19088743\t01234567\tLR\t  4\t" + dataFields() + "\r\n" +
        "           3\tc \t \t \t              1\t\xE4"
        "nderung \xB0"
        "C\t      2047\t000007FF\td-c8\t  8\t" +
        dataFields("AA\t00\t00\t00\t00\t00\t00\t55\t") + "\r\n" +
        "           4\tb \t \t \t           5000\t \t        16\t00000010\t \t  3\t" + dataFields("DE\tAD\tBE\t") +
        "\r\n";
    EXPECT_EQ(text, expected);

    const auto folder = orvek::test::makeScratchFolder("send_list");
    const auto path = folder / "list.qrmsl";
    std::string error;
    ASSERT_TRUE(WriteSendListFile(path.string(), rows, error)) << error;
    EXPECT_EQ(readBytes(path), text);

    const SendListReadResult read = ReadSendListFile(path.string());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.imported);
    ASSERT_EQ(read.rows.size(), rows.size());
    EXPECT_EQ(read.rows[0].cycleMs, 250u);
    EXPECT_TRUE(read.rows[0].checked);
    EXPECT_EQ(read.rows[1].counterMode, 3);
    EXPECT_TRUE(read.rows[1].noBrs);
    EXPECT_EQ(read.rows[1].lengthFlags & kTimeLengthMask, 20);
    // 0x14 is the remote mark 0x10 with length code 4, so the mark survives although it is written
    // only as the letter "R".
    EXPECT_EQ(read.rows[2].frame.len, 0x14);
    EXPECT_EQ(read.rows[3].counterMode, 1) << "\"-c8\" is a counter, not none";
    EXPECT_EQ(read.rows[4].counterMode, 0);
    EXPECT_EQ(read.rows[4].cycleMs, 5000u);
    // Starts at 1 because the frame of the batch row is not stored.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(read.rows[i].frame.len, rows[i].frame.len) << i;
        EXPECT_EQ(read.rows[i].frame.id, rows[i].frame.id) << i;
        EXPECT_EQ(AttributeText(read.rows[i], false), AttributeText(rows[i], false)) << i;
    }
    // Formatting the read rows again also covers what is not compared one by one, such as
    // descriptions, data bytes and cyclic marks.
    EXPECT_EQ(FormatSendListFile(read.rows), text);
}

// The numbers 17 and 18 in the saved lines are not used as rows: the frames become rows 1 and 2
// behind an untouched batch row, checked for the batch but without a cycle.
TEST(SendListFileTest, SavedFramesBecomeBatchMembersFromRowOne)
{
    const std::string saved = "[F1] Saved Frames\r\n"
                              "[--] Num\tTrig\tAbs\tMsec\tRel\tDesc\tIdDec\tIdHex\tAttr\tLen\td1\r\n"
                              "          17\t \t12:00:00\t123\t0\tEngine\t       256\t100\t \t  2\t11\t22\t\r\n"
                              "          18\t \t12:00:00\t124\t1\t \t       512\t200\tL\t  1\t33\t\r\n";
    const SendListReadResult read = ParseSendList(saved);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.imported);
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_FALSE(read.rows[0].checked);
    EXPECT_EQ(read.rows[0].cycleMs, 0u);
    for (int row : {1, 2}) {
        EXPECT_TRUE(read.rows[row].checked);
        EXPECT_FALSE(read.rows[row].cyclicOn);
        EXPECT_EQ(read.rows[row].cycleMs, 0u);
    }
    EXPECT_EQ(read.rows[1].description, "Engine");
    // The second byte lies within the length of 2, so this shows that the data columns are read in
    // order.
    EXPECT_EQ(read.rows[1].frame.data[1], 0x22);
    EXPECT_TRUE(read.rows[2].is29Bit);
}

TEST(SendListFileTest, AnOverlongLineIsRefusedWhole)
{
    // A fixed line buffer would read the tail of the long description as
    // another line, whose first field is a number.
    const std::string tail = "\t \t \t0\t x\t 99\t63\t \t  1\t77\t";
    // The description alone is over 1100 characters. The number and the tail after it would form a
    // plausible frame with identifier 99 if the line were read in pieces.
    const std::string longLine =
        "           1\t \t \t \t              0\t" + std::string(1100, 'x') + "         7" + tail;
    const std::string text = "           0\t \t \t \t              0\t \t 0\t0\t \t 0\t\r\n" + longLine + "\r\n" +
                             "           2\t \t \t \t              0\tnext\t         5\t5\t \t  0\t\r\n";
    const SendListReadResult read = ParseSendList(text);
    // The batch row and "next" remain. The refused line takes up no row, so "next" ends up at
    // index 1 although its own first field is 2.
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[1].description, "next");
    EXPECT_EQ(read.rows[1].frame.id, 5u);
}

TEST(SendListFileTest, AFileThatCannotBeReadOrWrittenIsReported)
{
    const auto folder = orvek::test::makeScratchFolder("send_list_errors");
    // The two paths fail at different points: the missing file when it is opened, the folder at
    // the directory check before that.
    for (const auto& path : {folder / "missing.qrmsl", folder}) {
        const SendListReadResult read = ReadSendListFile(path.string());
        EXPECT_FALSE(read.ok) << path;
        EXPECT_FALSE(read.error.empty());
        EXPECT_TRUE(read.rows.empty());
    }
    EXPECT_FALSE(ReadSendListFile("").ok);
    std::string error;
    // The folder "no" does not exist and fopen creates no folders, so the write fails at opening.
    EXPECT_FALSE(WriteSendListFile((folder / "no" / "such.qrmsl").string(), everyKind(), error));
    EXPECT_FALSE(error.empty());
}

// With the batch row, 1006 rows are written. Identifier i is in row i + 1, so the last one read,
// at index 999, has identifier 998, which shows that the surplus is dropped from the end.
TEST(SendListFileTest, NoMoreThan999EntriesAreRead)
{
    std::vector<SendListEntry> rows(1);
    for (int i = 0; i < 1005; ++i)
        rows.push_back(entry(static_cast<std::uint32_t>(i), 1, {1}));
    const SendListReadResult read = ParseSendList(FormatSendListFile(rows));
    ASSERT_EQ(read.rows.size(), static_cast<std::size_t>(kMaxRows));
    EXPECT_EQ(read.rows.back().frame.id, 998u);
}

}  // namespace
