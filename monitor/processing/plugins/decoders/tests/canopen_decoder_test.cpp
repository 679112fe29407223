// CANopen frames decoded by identifier into columns and signal-view rows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "plugin_decoders/canopen_decoder.h"

namespace plugins {
namespace {

// Bit 4 of the length byte marks a remote frame and the low four bits hold the byte count, so
// three data bytes give 03h and an empty remote frame gives 10h. The copy has no bound of its own:
// data must fit into the frame's data array.
CapturedFrame frameOf(std::uint32_t id, std::vector<std::uint8_t> data, bool remote = false)
{
    CapturedFrame frame{};
    frame.id = id;
    frame.len = std::uint8_t(data.size() | (remote ? 0x10 : 0));
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

// Runs the column decoder on one frame and returns its texts as strings, so that a whole row
// compares at once. The cells start uninitialised, so the decoder has to terminate every one of
// them, also for a frame it has no texts for.
std::array<std::string, 6> columns(const CapturedFrame& frame)
{
    char cells[6][kCanopenTextSize];
    CanopenColumnTexts(frame, cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]);
    return {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]};
}

TEST(CanopenColumnsTest, FramesOfEachService)
{
    struct Case {
        CapturedFrame frame;
        std::array<std::string, 6> expected;
    };
    // Identifiers are a service base plus the node, 585h being 580h + 5, and multi-byte fields
    // have the low byte first, so 10 81 reads 8110h. In an SDO the first byte is a bit field: 4Bh
    // is 010 0 10 1 1, giving scs 2, n 2, e 1 and s 1, which leaves 4 - 2 = 2 data bytes. 41h has
    // e 0 and s 1, so the last four bytes are a size, here 11. Segment byte 05h has n 2 and c 1,
    // leaving 7 - 2 = 5 bytes.
    const Case cases[] = {
        {frameOf(0x000, {0x01, 0x05}), {"005", "NMT", "Start", "", "", ""}},
        {frameOf(0x000, {0x81, 0x00}), {"000/all", "NMT", "Reset application", "", "", ""}},
        {frameOf(0x000, {0x02}), {"Master", "NMT", "Stop /Err: LEN!=2/", "", "", ""}},
        {frameOf(0x080, {}), {"", "SYNC", "", "", "", ""}},
        {frameOf(0x080, {0x1F}), {"", "SYNC", "", "Counter:1Fh", "", ""}},
        {frameOf(0x085, {0x10, 0x81, 0x11, 1, 2, 3, 4, 5}),
         {"005", "EMCY", "", "eec:8110h  [CAN overrun (objects lost)]", "er:11h [Generic, Communication]",
          "msef:0504030201h"}},
        {frameOf(0x085, {0, 0, 0, 0, 0, 0, 0, 0}), {"005", "EMCY", "", "eec: error reset", "er: error reset", ""}},
        {frameOf(0x085, {0x00, 0x20, 0x01, 0, 0, 0, 0, 0}),
         {"005", "EMCY", "", "eec:2000h  [Current \x96 generic error]", "er:01h [Generic]", ""}},
        {frameOf(0x100, {0, 0, 0, 0, 0, 0}), {"", "TIME", "", "msec:0", "days:0", "1984-01-01 00:00:00.000"}},
        {frameOf(0x181, {1, 2, 3}), {"001", "TX-PDO1", "", "", "", ""}},
        {frameOf(0x201, {}, true), {"001", "RX-PDO1", "", "", "", ""}},
        {frameOf(0x585, {0x80, 0x00, 0x10, 0x02, 0x00, 0x00, 0x02, 0x06}),
         {"005", "TX-SDO", "1000 Sub 2", "< Abort (scs:4)", "code:Object does not exist in the object dictionary", ""}},
        {frameOf(0x605, {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0}),
         {"005", "RX-SDO", "1018 Sub 1", "> Read   Initiate upload request(ccs:2)", "", ""}},
        {frameOf(0x585, {0x4B, 0x18, 0x10, 0x01, 0x41, 0x42, 0, 0}),
         {"005", "TX-SDO", "1018 Sub 1", "< Read   Initiate upload response(scs:2)", "n:2 e:1 s:1",
          "data [41 42] \"AB\""}},
        {frameOf(0x585, {0x41, 0x08, 0x10, 0x00, 0x0B, 0, 0, 0}),
         {"005", "TX-SDO", "1008 Sub 0", "< Read   Initiate upload response(scs:2)", "n:0 e:0 s:1", "[11 bytes]"}},
        {frameOf(0x585, {0x05, 'L', 'u', 'm', 'o', 'r', 0, 0}),
         {"005", "TX-SDO", "", "  <SRead   Upload segment response(scs:0)", "t:0 n:2 c:1",
          "data[4C 75 6D 6F 72] \"Lumor\""}},
        {frameOf(0x605, {0x70, 0, 0, 0, 0, 0, 0, 0}),
         {"005", "RX-SDO", "", "  >SRead   Upload segment request(ccs:3)", "t:1", ""}},
        {frameOf(0x605, {0x40, 0x18, 0x10}),
         {"005", "RX-SDO", "1018 Sub 0 /Err: LEN!=8/", "> Read   Initiate upload request(ccs:2)", "", ""}},
        {frameOf(0x701, {0x85}), {"001", "H.BEAT", "Operational", "toggle:1", "", ""}},
        {frameOf(0x701, {0x00}), {"001", "H.BEAT", "Boot-up", "toggle:0", "", ""}},
        {frameOf(0x701, {}, true), {"001", "H.BEAT", "Node guarding request", "", "", ""}},
        {frameOf(0x080, {}, true), {"", "SYNC", " /Err: RTR/", "", "", ""}},
        {frameOf(0x7E4, {0x5E, 0, 0, 0, 0, 0, 0, 0}), {"", "S-LSS", "", "command specifier: 5Eh", "", ""}},
        {frameOf(0x7E5, {0x04, 0x01, 0, 0, 0, 0, 0, 0}), {"", "M-LSS", "", "command specifier: 04h", "", ""}},
        {frameOf(0x20000181, {1}), {"", "", "", "", "", ""}},
        {frameOf(0x7FF, {1}), {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Several cases share an identifier, so the trace adds the service; the identifier prints
        // in decimal, 585h as 1413.
        SCOPED_TRACE(std::to_string(c.frame.id) + " " + c.expected[1]);
        EXPECT_EQ(columns(c.frame), c.expected);
    }
}

// Names come from the identifier alone, without a frame. 180h and 700h are service bases with node
// 0, which gives an empty name and not a node 0.
TEST(CanopenNamesTest, IdentifierNames)
{
    char buffer[kCanopenTextSize];
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "[NMT]"},
        {128, "[SYNC]"},
        {129, "[Node 1/EMCY]"},
        {256, "[TIME]"},
        {0x181, "[Node 1/TX-PDO1]"},
        {0x57F, "[Node 127/RX-PDO4]"},
        {0x585, "[Node 5/TX-SDO]"},
        {0x705, "[Node 5/HEARTBEAT]"},
        {2020, "[S-LSS]"},
        {2021, "[M-LSS]"},
        {0x180, ""},
        {0x700, ""},
    };
    for (const auto& [id, name] : cases)
        EXPECT_STREQ(CanopenIdName(id, buffer), name) << id;
    // Without a buffer there is nowhere to build the name, so null comes back in place of an empty
    // text.
    EXPECT_EQ(CanopenIdName(1, nullptr), nullptr);
}

// Owns the row buffers of one detail decode. The value and raw columns point into the object's own
// arrays, so a copy would still point into the object it was copied from.
struct Detail {
    PluginDetailColumn labels{};
    PluginDetailColumn values{};
    PluginDetailColumn raw{};
    char buffers[2][kCanopenDetailRows][kCanopenTextSize]{};
    std::uint32_t lines = 0;
    // The data length the decoder expects: 8 for an emergency frame, -1 for a PDO, which has no
    // fixed length.
    std::int32_t expected = 0;
    bool remote = false;

    // Only values and raw get buffers; the label pointers stay null until the decoder sets them.
    Detail()
    {
        for (int i = 0; i < kCanopenDetailRows; ++i) {
            values.rows[i] = buffers[0][i];
            raw.rows[i] = buffers[1][i];
        }
    }
    void decode(const CapturedFrame& frame)
    {
        CanopenDetailRows(frame, {&labels, &values, &raw, &lines}, &expected, &remote);
    }
    // Joins the three cells of a row, so one comparison covers them all. Call it only for rows the
    // decoder has filled, because a string cannot be built from a label that is still null.
    std::string row(std::uint32_t i) const
    {
        return std::string(labels.rows[i]) + "|" + values.rows[i] + "|" + raw.rows[i];
    }
};

// Each frame gets a fresh Detail, so no row, count or flag of an earlier decode can satisfy a
// later check.
TEST(CanopenDetailTest, RowsLinesAndExpectations)
{
    Detail emcy;
    // The code 05 8F is read low byte first as 8F05h, 36613 in decimal, and its low byte 05 is the
    // node named in the text.
    emcy.decode(frameOf(0x085, {0x05, 0x8F, 0x00, 0, 0, 0, 0, 0}));
    ASSERT_EQ(emcy.labels.rowCount, 3u);
    EXPECT_EQ(emcy.row(0), "Emergency error code|[H-beat error node 005]|[ 8F05 ] 36613");
    EXPECT_EQ(emcy.row(1), "Error register|error reset|[ 0000 ] 0");
    EXPECT_EQ(emcy.expected, 8);
    EXPECT_EQ(emcy.lines, 3u);

    Detail sdo;
    // 23h is 001 0 00 1 1: ccs 1, n 0, e 1 and s 1, so all four last bytes are data. The line
    // count is 7 although 8 rows are filled, so the two have to be checked separately.
    sdo.decode(frameOf(0x605, {0x23, 0x00, 0x20, 0x01, 0x31, 0x32, 0x33, 0x34}));
    ASSERT_EQ(sdo.labels.rowCount, 8u);
    EXPECT_EQ(sdo.row(0), "Client command specifier (ccs)|Initiate download request|[ 01 ] 1");
    EXPECT_EQ(sdo.row(1), "Index|2000 hex.|[ 2000 ] 8192");
    EXPECT_EQ(sdo.row(2), "Subindex|1|[ 01 ] 1");
    EXPECT_EQ(sdo.row(4), "Transfer type (e)|expedited|[ 01 ] 1");
    EXPECT_EQ(sdo.row(6), "Data (d)|31 32 33 34 hex.|[ 31 32 33 34 ]");
    EXPECT_EQ(sdo.row(7), "ASCII|\"1234\"|");
    EXPECT_EQ(sdo.lines, 7u);

    Detail segment;
    // 0Bh is 000 0 101 1: toggle 0, n 5 and c 1. Of the seven bytes after it 7 - 5 = 2 are data;
    // the value and the ASCII text stop there, while the raw cell shows all seven, the stray 01
    // included.
    segment.decode(frameOf(0x585, {0x0B, 'a', 'b', 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(segment.row(1), "Toggle (t)|0|[ 00 ] 0");
    EXPECT_EQ(segment.row(2), "Number of bytes without data (n)|5|[ 05 ] 5");
    EXPECT_EQ(segment.row(3), "Segments (c)|no more segments|[ 01 ] 1");
    EXPECT_EQ(segment.row(4), "Data (d)|61 62 hex.|[ 61 62 01 00 00 00 00 ]");
    EXPECT_EQ(segment.row(5), "ASCII|\"ab\"|");

    Detail abort;
    abort.decode(frameOf(0x585, {0x80, 0x00, 0x10, 0x02, 0x00, 0x00, 0x02, 0x06}));
    EXPECT_EQ(abort.row(3), "Abort code|Object does not exist in the object dictionary|[ 06020000 ]");

    Detail heartbeat;
    // Bit 7 of 85h is the toggle and the low seven bits, 05h, are the state. The raw cell of the
    // toggle shows the whole byte before the bit.
    heartbeat.decode(frameOf(0x701, {0x85}));
    EXPECT_EQ(heartbeat.row(0), "Node state (st)|Operational|[ 05 ] 5");
    EXPECT_EQ(heartbeat.row(1), "Toggle (t)|1|[ 85 ] 1");
    EXPECT_EQ(heartbeat.lines, 2u);
    EXPECT_TRUE(heartbeat.remote);

    Detail time;
    // 10 27 00 00 is 2710h, 10000 ms or ten seconds after midnight, and day 1 is the day after
    // 1984-01-01.
    time.decode(frameOf(0x100, {0x10, 0x27, 0, 0, 0x01, 0}));
    EXPECT_EQ(time.row(2), "Time of Day|1984-01-02 00:00:10.000|");

    Detail pdo;
    // A PDO has no fixed meaning to decode, so no rows are filled, yet three lines are still
    // reported.
    pdo.decode(frameOf(0x181, {1, 2}));
    EXPECT_EQ(pdo.labels.rowCount, 0u);
    EXPECT_EQ(pdo.expected, -1);
    EXPECT_TRUE(pdo.remote);
    EXPECT_EQ(pdo.lines, 3u);
    Detail receivePdo;
    receivePdo.decode(frameOf(0x201, {}, true));
    EXPECT_FALSE(receivePdo.remote);
}

}  // namespace
}  // namespace plugins
