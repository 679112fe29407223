#pragma once

#include <cstdint>

#include <QPixmap>
#include <QTableWidget>

#include "replay/id_table.h"

// The identifier table widget: shows the rows of an IdTable, one per
// identifier (and event number) of the imported log, with a check box per
// row that leaves an identifier out of playback. Sorting by a header click
// reorders the rows; each keeps the position of its IdTable row.
class TableCanData : public QTableWidget {
    Q_OBJECT
public:
    struct Pictures {
        QPixmap event, extended, standard;
    };
    TableCanData(QWidget* parent, const Pictures& pictures);

    // Fills the table from the rows (signals blocked, sorting on without a
    // sort column); the CAN FD columns show only for a log with CAN FD frames.
    void showRows(const replay::IdTable& table, bool logHasFd);
    // Writes the marks of the rows into the check items (signals blocked).
    void showMarks(const replay::IdTable& table);
    // The check items take input only while enabled is true.
    void setMarksEditable(bool editable);

    // Row access by the row's current position.
    int tableRow(int row) const;  // its row in the IdTable
    bool isRowEnabled(int row) const;
    std::uint32_t rowId(int row) const;
    bool isEventRow(int row) const { return (rowId(row) & replay::kIdFlagEvent) != 0; }
    std::uint32_t frameCount(int row) const;
    bool hasFd(int row) const;
    QString cellText(int row, int column) const;

public slots:
    void slotHeaderClicked(int column);

private:
    void setCellText(int row, int column, const QString& text);
    Pictures pictures_;
    bool editable_ = true;
};
