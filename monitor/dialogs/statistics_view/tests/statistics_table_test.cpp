// The statistics view's texts without a window.
#include "dialogs/statistics_table.h"
#include "dialogs/statistics_texts.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    std::string label, column1, column2;
};

Row row(const CStatisticsTable& table, std::uint32_t n)
{
    return {table.GetCellText(n, 0), table.GetCellText(n, 1), table.GetCellText(n, 2)};
}

// Searches from a given row because some labels occur twice. A miss records a failure and returns
// 0, so the test goes on with row 0.
std::uint32_t findRow(const CStatisticsTable& table, const std::string& label, std::uint32_t from = 0)
{
    for (std::uint32_t n = from; n < table.RowCount(); ++n)
        if (table.GetCellText(n, 0) == label)
            return n;
    ADD_FAILURE() << "no row " << label;
    return 0;
}

// Builds an online table and fills it once. The reading is used only during Refresh, so the
// returned table holds texts and no reference to it.
CStatisticsTable refreshed(const StatisticsReading& reading, bool fdRows = false)
{
    CStatisticsTable table;
    table.SetMode(true, fdRows);
    table.Refresh([&] { return reading; });
    return table;
}

}  // namespace

TEST(StatisticsTable, PlaceholdersBeforeAndWithoutDriverStatistics)
{
    CStatisticsTable table;
    // An offline refresh lays out the rows but must not call read, so the callback itself is the
    // failure.
    table.Refresh([]() -> StatisticsReading {
        ADD_FAILURE() << "read while not online";
        return {};
    });
    EXPECT_EQ(table.GetCellText(0, 0), "(press \"start\" to begin stat's)");
    EXPECT_EQ(table.GetCellText(0, 1), "");
    table.SetMode(false, false);
    EXPECT_EQ(table.GetCellText(0, 0), "(not supported by driver)");
    // The placeholder does not depend on the row; the view limits it to one line by its item
    // count.
    EXPECT_EQ(table.GetCellText(5, 0), "(not supported by driver)");
}

TEST(StatisticsTable, LayoutsAndTheirHeadingRows)
{
    StatisticsReading reading;
    CStatisticsTable table = refreshed(reading);
    ASSERT_EQ(table.RowCount(), 34u);
    std::vector<std::uint32_t> headings;
    for (std::uint32_t n = 0; n < table.RowCount(); ++n) {
        bool heading = false;
        table.GetCellText(n, 0, &heading);
        if (heading)
            headings.push_back(n);
    }
    // Without the CAN FD rows the four headings stand seven rows apart.
    EXPECT_EQ(headings, (std::vector<std::uint32_t>{3, 10, 17, 24}));
    EXPECT_EQ(row(table, 24).column1, "General  |  Rx");
    EXPECT_EQ(row(table, 33).label, "Controller Status | Bitrate");
    EXPECT_EQ(row(table, 31).label, "Error count");

    // Another kind of interface rebuilds; the same kind keeps the layout.
    table.SetMode(true, true);
    // SetMode alone would leave RowCount() at 34; the refresh rebuilds the rows.
    table.Refresh([&] { return reading; });
    ASSERT_EQ(table.RowCount(), 41u);
    // Two CAN FD rows in the overview push everything after them down, so this heading lands on
    // row 26, and its block moves the controller rows further.
    EXPECT_EQ(row(table, 26).label, "CAN FD");
    EXPECT_EQ(row(table, 37).label, "Transceiver delay comp.");
    EXPECT_EQ(row(table, 40).label, "Controller Status | Bitrate");
    // Repeats the mode to check that the count holds when no rebuild is due; the step after it
    // goes back to the classic layout.
    table.SetMode(true, true);
    table.Refresh([&] { return reading; });
    EXPECT_EQ(table.RowCount(), 41u);
    table.SetMode(true, false);
    table.Refresh([&] { return reading; });
    EXPECT_EQ(table.RowCount(), 34u);
}

TEST(StatisticsTable, ValuesWithDigitGroups)
{
    StatisticsReading reading;
    processing::StatisticsSnapshot& s = reading.snapshot;
    s.totalFrames = 1234567;
    s.rxStdData = 1000;
    s.rxExtData = 234;
    s.txStdData = 5;
    s.fifoOverruns = 123456;
    s.framesPerSecond = 12345;
    // Receive and transmit alternate, so the odd-looking small numbers are the transmit rates.
    s.framesPerSecondByKind = {100, 1, 200, 2, 300, 3, 400, 4};
    // A negative load means no text, while the peak beside it is still shown.
    s.busLoad = -1;
    s.peakBusLoad = 12.5;
    // Larger than 32 bits can hold, so a narrowing anywhere on the way would show.
    s.bitCount = 9876543210ULL;
    s.rxErrorCounter = 7;
    s.txErrorCounter = 9;
    s.controllerStatus = 64;
    s.transceiverDelayCompensation = 0x80050003;
    reading.detailsValid = true;
    reading.details.baud = 0x14;
    reading.details.rate = 500000;
    reading.details.error = 25;

    const CStatisticsTable table = refreshed(reading);
    const Row load = row(table, findRow(table, "Bus load"));
    EXPECT_EQ(load.column1, "");
    EXPECT_EQ(load.column2, "Max.: 12.50 %");
    EXPECT_EQ(row(table, findRow(table, "Total Frames")).column1, "1 234 567");
    EXPECT_EQ(row(table, findRow(table, "Frames/Second")).column1, "12 345 /s");
    EXPECT_EQ(row(table, findRow(table, "Total Bits")).column1, "9 876 543 210");
    // Overruns are written without digit groups, unlike the frame counts.
    EXPECT_EQ(row(table, findRow(table, "Driver FIFO Overruns")).column1, "123456");
    // "Total" stands in both the rate block and the count block. Starting at the "Number Frames"
    // heading, row 17, skips the one in row 15 and finds row 22.
    const std::uint32_t counts = findRow(table, "Number Frames");
    const Row total = row(table, findRow(table, "Total", counts));
    // Sum of 1000 standard and 234 extended frames; the other two receive counters are 0.
    EXPECT_EQ(total.column1, "1 234");
    EXPECT_EQ(total.column2, "5");
    // Without a start row the search finds the rate block's total: 100 + 200 + 300 + 400 received
    // and 1 + 2 + 3 + 4 transmitted.
    const Row rates = row(table, findRow(table, "Total"));
    EXPECT_EQ(rates.column1, "1 000 /s");
    EXPECT_EQ(rates.column2, "10 /s");
    const Row errors = row(table, findRow(table, "Error count"));
    EXPECT_EQ(errors.column1 + "/" + errors.column2, "7/9");
    const Row status = row(table, findRow(table, "Controller Status | Bitrate"));
    EXPECT_EQ(status.column1, "Warn");
    // 500000 * 0.001 is 500.00, and an error of 25 is 0.25 %, which prints as 0.2 with one decimal
    // because the exact half rounds to the even digit.
    EXPECT_EQ(status.column2, "500.00 kbit/s+0.2%");

    const CStatisticsTable fd = refreshed(reading, true);
    // 0x80050003 has 3 in its low byte, 5 in bits 16-23 and 2 in the top two bits.
    EXPECT_EQ(row(fd, findRow(fd, "Transceiver delay comp.")).column1, "3,5,2");

    // A failed controller-state read empties its cells, not the bit rate.
    s.controllerType = 0xFF;
    const CStatisticsTable failed = refreshed(reading);
    const Row noState = row(failed, findRow(failed, "Controller Status | Bitrate"));
    EXPECT_EQ(noState.column1, "");
    // The bit rate comes from the details and not from the controller state, so it has to survive.
    EXPECT_EQ(noState.column2, "500.00 kbit/s+0.2%");
    EXPECT_EQ(row(failed, findRow(failed, "Error count")).column1, "");
}

TEST(StatisticsTexts, DataRatesGetDecimalsOnlyWhenSmall)
{
    // The sums are 1, 100, 187.5 and 1250000 bytes per second. The first lies below the range with
    // decimals, the second inside it, and the third exactly on its open upper end, so 0.8 kbit/s
    // received is shown as "1 /s".
    const struct {
        double rx, tx;
        std::string rxText, sumText;
    } cases[] = {
        {0.5, 0.5, "0 /s", "0 /s"},
        {50, 50, "0.40 /s", "0.80 /s"},
        {100, 87.5, "1 /s", "2 /s"},
        {1000000, 250000, "8 000 /s", "10 000 /s"},
    };
    for (const auto& c : cases) {
        const auto texts = statistics_texts::DataRateTexts(c.rx, c.tx);
        EXPECT_EQ(texts.rx, c.rxText) << c.rx;
        EXPECT_EQ(texts.sum, c.sumText) << c.rx;
    }
}

TEST(StatisticsTexts, BitrateWords)
{
    BitrateDetails details{};
    details.rate = 1000000;
    details.rate_d = 4000000;
    // The first two words would also pass the AUTO test on their low 24 bits, so they pin the
    // order of the checks. 0x40FFFFFF shows that the top byte is ignored there. 0x00FFFFFD gives
    // the two-rate text only with fdRows, and a nonzero valid field empties the text whatever the
    // word.
    const struct {
        std::uint32_t word;
        std::int32_t valid;
        bool fdRows;
        std::string text;
    } cases[] = {
        {0xFFFFFFFF, 0, false, "(unchanged)"},
        {0x7FFFFFFF, 0, false, "N/A (not on bus)"},
        {0x00FFFFFE, 0, false, "AUTO (bitrate recognizing)"},
        {0x40FFFFFF, 0, false, "AUTO (bitrate recognizing)"},
        {0x00FFFFFD, 0, true, "1000.00-4000.00 kbit/s"},
        {0x00FFFFFD, 0, false, "1000.00 kbit/s+0.0%"},
        {0x14, -1, false, ""},
    };
    // One details object serves all cases; only the word and the valid field change, so both rates
    // stay at 1000000 and 4000000.
    for (const auto& c : cases) {
        details.baud = c.word;
        details.valid = c.valid;
        EXPECT_EQ(statistics_texts::Bitrate(details, true, c.fdRows), c.text) << std::hex << c.word;
    }
    EXPECT_EQ(statistics_texts::Bitrate(details, false, false), "");
}
