/*
 * Holds the layout of the statistics rows and turns a reading into their cell texts. A mode change
 * marks the layout as outdated; the next refresh rebuilds it from one row list, leaving out the
 * CAN FD rows for the classic form, and then writes the values over columns 1 and 2. Values find
 * their rows through a map from row kind to row number, so the same filling code serves both
 * layouts. Until the table is online, a placeholder text stands in for the cells.
 */
#include "dialogs/statistics_table.h"

#include "dialogs/statistics_texts.h"
#include "processing/interface_texts.h"
#include "processing/text_format.h"

#include <vector>

namespace {

using statistics_texts::Count;
using statistics_texts::Rate;

// Identifies a row independently of its position and label; labels such as "Total" and "Standard"
// occur twice. The values index rowOf_, whose 64 entries must stay more than the highest kind, now
// 35. kBlank is the one kind shared by several rows.
enum Kind : std::uint8_t {
    kBlank,
    kBegin,
    kLastUpdate,
    kOverviewHead,
    kBusLoad,
    kOverviewDataRate,
    kFramesPerSecond,
    kTotalFrames,
    kErrorFrames,
    kFdPerSecond,
    kTotalFd,
    kRateHead,
    kRateStd,
    kRateStdRtr,
    kRateExt,
    kRateExtRtr,
    kRateTotal,
    kCountHead,
    kCountStd,
    kCountStdRtr,
    kCountExt,
    kCountExtRtr,
    kCountTotal,
    kFdHead,
    kFdCount,
    kFdRate,
    kControllerHead,
    kTotalBits,
    kDataBytes,
    kControllerDataRate,
    kAborted,
    kFifoOverruns,
    kOverruns,
    kTransceiverDelay,
    kErrorCount,
    kStatus,
    kKinds
};

// One row of the layout. column1 and column2 are starting texts: the captions of heading rows and
// the "-" cells are not written by fill() and so stay as given here.
struct RowSpec {
    Kind kind;
    bool fdOnly;
    bool heading;
    const char* label;
    const char* column1;
    const char* column2;
};

// The CAN FD layout; the classic one leaves out the rows marked fdOnly.
constexpr RowSpec kRows[] = {
    {kBegin, false, false, "Begin of stats", "", ""},
    {kLastUpdate, false, false, "Last update", "", ""},
    {kBlank, false, false, "", "", ""},
    {kOverviewHead, false, true, "Overview", "General", ""},
    {kBusLoad, false, false, "Bus load", "", ""},
    {kOverviewDataRate, false, false, "Data kbit/Second", "", ""},
    {kFramesPerSecond, false, false, "Frames/Second", "", ""},
    {kTotalFrames, false, false, "Total Frames", "", ""},
    {kErrorFrames, false, false, "Error Frames", "", ""},
    {kFdPerSecond, true, false, "CAN FD/Second", "", ""},
    {kTotalFd, true, false, "Total CAN FD", "", ""},
    {kBlank, false, false, "", "", ""},
    {kRateHead, false, true, "Frame Rate", "Receive", "Transmit"},
    {kRateStd, false, false, "Standard", "", ""},
    {kRateStdRtr, false, false, "Standard RTR", "", ""},
    {kRateExt, false, false, "Extended", "", ""},
    {kRateExtRtr, false, false, "Extended RTR", "", ""},
    {kRateTotal, false, false, "Total", "", ""},
    {kBlank, false, false, "", "", ""},
    {kCountHead, false, true, "Number Frames", "Receive", "Transmit"},
    {kCountStd, false, false, "Standard", "", ""},
    {kCountStdRtr, false, false, "Standard RTR", "", ""},
    {kCountExt, false, false, "Extended", "", ""},
    {kCountExtRtr, false, false, "Extended RTR", "", ""},
    {kCountTotal, false, false, "Total", "", ""},
    {kBlank, false, false, "", "", ""},
    {kFdHead, true, true, "CAN FD", "Receive", "Transmit"},
    {kFdCount, true, false, "Number Frames", "", ""},
    {kFdRate, true, false, "Frame Rate", "", ""},
    {kBlank, true, false, "", "", ""},
    {kControllerHead, false, true, "Controller", "General  |  Rx", "Tx"},
    {kTotalBits, false, false, "Total Bits", "", "-"},
    {kDataBytes, false, false, "Data Bytes", "", ""},
    {kControllerDataRate, false, false, "Data kbit/Second", "", ""},
    {kAborted, false, false, "Aborted Frames", "", "-"},
    {kFifoOverruns, false, false, "Driver FIFO Overruns", "", "-"},
    {kOverruns, false, false, "Overruns", "", "-"},
    {kTransceiverDelay, true, false, "Transceiver delay comp.", "", "-"},
    {kErrorCount, false, false, "Error count", "", ""},
    {kBlank, false, false, "", "", ""},
    {kStatus, false, false, "Controller Status | Bitrate", "", ""},
};

// Picks the rows of the mode in table order. The pointers refer to the constant kRows and stay
// valid.
std::vector<const RowSpec*> layout(bool fdRows)
{
    std::vector<const RowSpec*> rows;
    for (const RowSpec& row : kRows)
        if (fdRows || !row.fdOnly)
            rows.push_back(&row);
    return rows;
}

}  // namespace

// Only records the mode; rows and RowCount() follow at the next Refresh. Going offline keeps
// fdRows_, so coming back online with the same kind of interface needs no rebuild.
void CStatisticsTable::SetMode(bool online, bool fdRows)
{
    online_ = online;
    if (online && fdRows != fdRows_) {
        built_ = false;
        fdRows_ = fdRows;
    }
    // From now on the placeholder blames the driver instead of asking for a start.
    modeSet_ = true;
}

void CStatisticsTable::BuildRows()
{
    built_ = true;
    const std::vector<const RowSpec*> rows = layout(fdRows_);
    // A layout too long for cells_ leaves the table empty and offline instead of writing past the
    // array.
    if (rows.size() > kMaxRows) {
        online_ = false;
        rowCount_ = 0;
        return;
    }
    rowCount_ = std::uint32_t(rows.size());
    rowOf_.fill(0);
    headingMask_ = 0;
    // All 50 rows are cleared, not just the new ones, so going from 41 to 34 rows leaves no old
    // text in the last seven.
    for (auto& row : cells_)
        row.fill(std::string());
    for (std::uint32_t n = 0; n < rowCount_; ++n) {
        const RowSpec& layout = *rows[n];
        // Blank rows share one kind, so an entry for them could name only one of them; nothing
        // looks them up.
        if (layout.kind != kBlank)
            rowOf_[layout.kind] = n;
        if (layout.heading)
            headingMask_ |= std::uint64_t(1) << n;
        cells_[n] = {layout.label, layout.column1, layout.column2};
    }
}

void CStatisticsTable::Refresh(const std::function<StatisticsReading()>& read)
{
    if (!built_)
        BuildRows();
    // Tested after BuildRows, which can itself take the table offline. An offline table still gets
    // its rows, so RowCount() is valid either way.
    if (!online_)
        return;
    fill(read());
}

// Does no range check: rows come from rowOf_ and columns are 1 or 2.
void CStatisticsTable::set(std::uint32_t row, int column, std::string text)
{
    cells_[row][std::size_t(column)] = std::move(text);
}

void CStatisticsTable::fill(const StatisticsReading& reading)
{
    const processing::StatisticsSnapshot& s = reading.snapshot;
    // A kind absent from the current layout maps to row 0, which is the "Begin of stats" row. The
    // CAN FD kinds may therefore be used only under the fdRows_ test below.
    auto at = [this](Kind kind) { return rowOf_[kind]; };

    // The time goes to column 1 and the date to column 2; a time of 0 empties both.
    statistics_texts::TimeAndDate(s.beginTime, cells_[at(kBegin)][1], cells_[at(kBegin)][2]);
    statistics_texts::TimeAndDate(s.lastPollTime, cells_[at(kLastUpdate)][1], cells_[at(kLastUpdate)][2]);

    const auto data = statistics_texts::DataRateTexts(s.dataBytesPerSecond[0], s.dataBytesPerSecond[1]);
    set(at(kBusLoad), 1, statistics_texts::BusLoad(s.busLoad));
    set(at(kBusLoad), 2, processing::formatText("Max.: %.2f %%", s.peakBusLoad));
    set(at(kOverviewDataRate), 1, data.sum);
    set(at(kFramesPerSecond), 1, Rate(s.framesPerSecond));
    set(at(kTotalFrames), 1, Count(s.totalFrames));
    set(at(kErrorFrames), 1, Count(s.errorFrames));

    // Receive and transmit rates alternate for each kind: index 2 * i is received, 2 * i + 1
    // transmitted. With 100, 1, 200, 2, 300, 3, 400, 4 the totals are 1000 and 10.
    const auto& kinds = s.framesPerSecondByKind;
    const Kind rateRows[] = {kRateStd, kRateStdRtr, kRateExt, kRateExtRtr};
    double rxRate = 0;
    double txRate = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        set(at(rateRows[i]), 1, Rate(kinds[2 * i]));
        set(at(rateRows[i]), 2, Rate(kinds[2 * i + 1]));
        rxRate += kinds[2 * i];
        txRate += kinds[2 * i + 1];
    }
    set(at(kRateTotal), 1, Rate(rxRate));
    set(at(kRateTotal), 2, Rate(txRate));

    const Kind countRows[] = {kCountStd, kCountStdRtr, kCountExt, kCountExtRtr};
    const std::uint32_t rx[] = {s.rxStdData, s.rxStdRtr, s.rxExtData, s.rxExtRtr};
    const std::uint32_t tx[] = {s.txStdData, s.txStdRtr, s.txExtData, s.txExtRtr};
    // Summed in 64 bits because four 32-bit counters can exceed 32 bits together.
    std::uint64_t rxCount = 0;
    std::uint64_t txCount = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        set(at(countRows[i]), 1, Count(rx[i]));
        set(at(countRows[i]), 2, Count(tx[i]));
        rxCount += rx[i];
        txCount += tx[i];
    }
    set(at(kCountTotal), 1, Count(rxCount));
    set(at(kCountTotal), 2, Count(txCount));

    // These rows exist only in the 41-row layout.
    if (fdRows_) {
        set(at(kFdPerSecond), 1, Rate(s.fdFramesPerSecond[0] + s.fdFramesPerSecond[1]));
        set(at(kTotalFd), 1, Count(std::uint64_t(s.rxFdFrames) + s.txFdFrames));
        set(at(kFdCount), 1, Count(s.rxFdFrames));
        set(at(kFdCount), 2, Count(s.txFdFrames));
        set(at(kFdRate), 1, Rate(s.fdFramesPerSecond[0]));
        set(at(kFdRate), 2, Rate(s.fdFramesPerSecond[1]));
        set(at(kTransceiverDelay), 1, statistics_texts::TransceiverDelay(s.transceiverDelayCompensation));
    }

    set(at(kTotalBits), 1, Count(s.bitCount));
    set(at(kDataBytes), 1, Count(s.rxDataBytes));
    set(at(kDataBytes), 2, Count(s.txDataBytes));
    set(at(kControllerDataRate), 1, data.rx);
    set(at(kControllerDataRate), 2, data.tx);
    set(at(kAborted), 1, Count(s.abortedFrames));
    set(at(kFifoOverruns), 1, std::to_string(s.fifoOverruns));
    set(at(kOverruns), 1, std::to_string(s.controllerOverruns));

    // A controller-state read that failed leaves its cells empty.
    const bool stateRead = s.controllerType != 0xFF;
    set(at(kErrorCount), 1, stateRead ? std::to_string(s.rxErrorCounter) : std::string());
    set(at(kErrorCount), 2, stateRead ? std::to_string(s.txErrorCounter) : std::string());
    set(at(kStatus), 1, stateRead ? processing::BusStateName(s.controllerStatus) : std::string());
    set(at(kStatus), 2, statistics_texts::Bitrate(reading.details, reading.detailsValid, fdRows_));
}

// Offline, every row gives the placeholder in column 0 and nothing elsewhere. Online, rows past
// the layout read as empty because BuildRows cleared them, and a negative row cast to unsigned
// fails the range check.
std::string CStatisticsTable::GetCellText(std::uint32_t row, int column, bool* heading) const
{
    // Set before the early returns so that the caller's flag is always written. The row test keeps
    // the shift within the mask's width and loses no heading, since the last one is row 24, or row
    // 30 with CAN FD.
    if (heading)
        *heading = row < 32 && (headingMask_ >> row & 1) != 0;
    if (!online_) {
        if (column != 0)
            return {};
        return modeSet_ ? kDriverPlaceholder : kStartPlaceholder;
    }
    if (row >= kMaxRows || column < 0 || column >= kColumns)
        return {};
    return cells_[row][std::size_t(column)];
}
