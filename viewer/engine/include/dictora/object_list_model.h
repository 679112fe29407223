#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

// The viewer's one list: object rows, node rows of the discovery and rows
// of the index scan, each with 11 column texts and its item data (the
// subindex of an object row), plus the display type kept per row.
namespace dictora {

constexpr int kColumnCount = 11;
enum Column : int {
    kColSub = 0,
    kColSize = 1,
    kColHex = 2,
    kColLongUnsigned = 3,
    kColLongSigned = 4,
    kColHiUns = 5,
    kColLowUns = 6,
    kColHiSig = 7,
    kColLowSig = 8,
    kColFloat = 9,
    kColText = 10,
};
// Rows that can carry a display type: 256 subindices plus one spare.
constexpr int kDisplayTypeRows = 257;

// Header texts and widths in pixels of the columns.
QString columnTitle(int column);
int columnWidth(int column);

struct ObjectRow {
    std::array<QString, kColumnCount> text;
    int itemData = 0;
};

class ObjectListModel : public QAbstractTableModel {
public:
    explicit ObjectListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    // Appends a row with its first column's text; its number.
    int addRow(const QString& first, int itemData = 0);
    // Inserts a row at position row (at most the row count).
    void insertRow(int row, const QString& first, int itemData);
    const ObjectRow& row(int row) const { return rows_.at(size_t(row)); }
    QString text(int row, int column) const { return rows_.at(size_t(row)).text.at(size_t(column)); }
    void setText(int row, int column, const QString& text);
    // The row's item data; the model's own item data by index stays reachable.
    using QAbstractTableModel::itemData;
    int itemData(int row) const { return rows_.at(size_t(row)).itemData; }

    int DisplayType(int row) const;
    void setDisplayType(int row, int type);
    void setAllDisplayTypes(int type);

private:
    std::vector<ObjectRow> rows_;
    std::array<int, kDisplayTypeRows> displayTypes_{};
};

}  // namespace dictora
