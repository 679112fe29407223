#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "replay/replay_log.h"

// The rows of the identifier table as data: one row per identifier (and
// per event number) of the imported log with its counts and its enable
// mark. The table widget only shows them.
namespace replay {

enum IdColumn {
    kColumnPicture = 0,
    kColumnIdHex = 1,
    kColumnIdDec = 2,
    kColumnEnable = 3,
    kColumnCount = 4,
    kColumnFd = 5,
    kColumnRemote = 6,
    kColumnFirstLength = 7,  // "Len 0" .. "Len 64", 16 columns
    kColumnFdNoBrs = 23,
    kIdColumnCount = 24,
};

class IdTable {
public:
    // The 24 column titles.
    static QStringList columnTitles();
    // Columns shown only while the log holds CAN FD frames.
    static bool isFdColumn(int column);

    // One enabled row per identifier, in the map's order; event rows disabled.
    void reset(const IdStatisticsMap& statistics);
    void clear()
    {
        rows_.clear();
        remembered_.clear();
    }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    std::uint32_t rowId(int row) const { return rows_[row].counts.id; }
    bool isEventRow(int row) const { return (rowId(row) & kIdFlagEvent) != 0; }
    bool isExtendedRow(int row) const { return !isEventRow(row) && (rowId(row) & kIdFlag29Bit) != 0; }
    bool isStandardRow(int row) const { return !(rowId(row) & (kIdFlagEvent | kIdFlag29Bit)); }
    bool isRowEnabled(int row) const { return rows_[row].enabled; }
    // An event row stays disabled.
    void setRowEnabled(int row, bool enabled);
    std::uint32_t frameCount(int row) const { return rows_[row].counts.total; }
    bool hasFd(int row) const { return rows_[row].counts.fd != 0; }

    // The display text of a cell (empty for the picture and enable columns
    // and for zero counts).
    QString cellText(int row, int column) const;

    // Summaries the window keeps: any row enabled; an enabled row carries
    // CAN FD frames; frames of the enabled rows.
    bool anyEnabled() const;
    bool enabledFd() const;
    std::uint64_t framesTotal() const;

    // The enable toggle of a click on the enable column's title: with some
    // rows enabled all become enabled (the marks remembered), with none the
    // remembered marks come back (or all), with all none.
    void toggleAllByHeader();
    // Forgets the marks remembered by the toggle (a new import).
    void forgetRememberedMarks() { remembered_.clear(); }

    // The identifier texts of the disabled rows (events left out), each
    // followed by ";", in row order.
    QString disabledIdsText() const;
    // Disables every non-event row whose identifier text is a whole entry
    // of the ";"-separated list; other rows keep their mark.
    void applyDisabledIds(const QString& list);

private:
    struct Row {
        IdStatistics counts;
        bool enabled = true;
    };
    std::vector<Row> rows_;
    std::vector<bool> remembered_;
};

}  // namespace replay
