#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/can_net_info.h"
#include "bitrate/bitrate_setting.h"
#include "config/bitrate_choice_list.h"

// Columns of the curve configuration; their keys are the attribute names
// of the project file.
enum ConfigColumn {
    ColColor,
    ColName,
    ColNet,
    ColBaud,
    ColBtr,
    ColId,
    ColId29,
    ColPos,
    ColDataType,
    ColMask,
    ColIntMot,
    ColAxis,
    ColScale,
    ColOffset,
    ColUnit,
    ColCalc,
    ColRawMin,
    ColRawMax,
    ColValueMin,
    ColValueMax,
    ColSpare,
    ColBtrKind,
};
inline constexpr int kConfigColumnCount = 22;

QString configColumnKey(int column);
QString configColumnHeader(int column);
extern const char* const kDataTypeNames[8];

// One value axis of the plot.
struct CustomAxisSetting {
    double min = -100.0;
    double max = 100.0;
    double step = 10.0;
    bool show = true;
    bool grid = true;
};

// The text before the first ":" (or the whole text) as a decimal number; 0 when none.
int leadingNumber(const QString& text);
// "n: name", or just n when the name is empty.
QString netEntryText(int net, const QString& name);
// Numbers of the curve tables: C-style integers, and doubles in the
// default locale or else the C locale. ok (when given) tells whether the text was one.
std::int64_t cellInteger(const QString& text, bool* ok = nullptr);
double cellDouble(const QString& text, bool* ok = nullptr);
QString cellNumberText(double value);
// An identifier text as the Id cell keeps it: a number up to 0x1FFFFFFF
// (hexadecimal written "0x" and upper case), anything else "0".
QString normalizedIdText(const QString& text);

// The curve configuration without its widgets: the rows of the configuration
// table with the Enable and Style cells of their description rows, the lists
// the rows' combo boxes share (nets, bit-rate choices) and the two custom
// value axes. The cell rules the files rely on live here; the tables show it.
class CurveConfig {
public:
    CurveConfig();

    int rowCount() const { return int(rows_.size()); }
    // A row with default cells (random colour, "NewName", Id "0", Pos "1",
    // Integer8, "DEFAULT", default scaling for the left or right axis).
    void addCurveRow(int row);
    void removeTableRow(int row);
    // No rows; the bit-rate choices go back to the built-in ones.
    void clearTable();

    // Cell texts; combo cells give their current entry's text. Rows and
    // columns outside the table read "" and ignore writes.
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    QString nameText(int row) const { return cellText(row, ColName); }
    QString idText(int row) const { return cellText(row, ColId); }
    QString posText(int row) const { return cellText(row, ColPos); }
    QString maskText(int row) const { return cellText(row, ColMask); }
    QString scaleText(int row) const { return cellText(row, ColScale); }
    QString offsetText(int row) const { return cellText(row, ColOffset); }
    QString unitText(int row) const { return cellText(row, ColUnit); }
    void setNameText(int row, const QString& text) { setCellText(row, ColName, text); }
    void setIdText(int row, const QString& text) { setCellText(row, ColId, text); }
    void setMaskCellText(int row, const QString& text) { setCellText(row, ColMask, text); }
    void setUnitText(int row, const QString& text) { setCellText(row, ColUnit, text); }

    // "#rrggbb" in lower case.
    QString rowColorName(int row) const;
    QColor rowColor(int row) const;
    void setRowColorByName(int row, const QString& name);

    int netComboIndex(int row) const;
    void setNetComboIndex(int row, int index);
    QString netComboText(int row) const;
    int netNumber(int row) const { return leadingNumber(netComboText(row)); }
    // Selects entry (text as decimal) − 1 of the Pos list; no change otherwise.
    void setPosText(int row, const QString& text);
    int dataTypeIndex(int row) const;
    // No default scaling (the loaders set the scaling themselves).
    void setDataTypeIndex(int row, int index);
    int byteOrderIndex(int row) const;
    void setByteOrderIndex(int row, int index);
    int axisIndex(int row) const;
    // 2 and above select Left.
    void setAxisIndex(int row, int index);
    bool is29BitId(int row) const;
    void set29BitId(int row, bool on);

    // Id read C-style (0 when no number), plus 0x20000000 for a 29-bit row.
    std::uint32_t idValue(int row) const;
    // Every bit for an empty, 0 or unreadable mask text.
    std::uint64_t maskValue(int row) const;
    // The mask as its cell shows it: empty for 0 and for a mask that selects
    // the whole value of the type, else decimal or "0x" and upper-case hex.
    void setMaskText(int row, std::uint64_t mask, int dataType, bool decimal);

    // Default scaling of the row's data type on its axis.
    void applyDefaultScaling(int row);
    // Repairs missing scaling texts and fills the raw range from the value range.
    void completeScaling(int row);

    BitrateSetting bitrateSetting(int row) const;
    // Shows a setting in the row: the Bitrate entry, the "BTR$ / Num" text
    // and its kind. initial keeps a register or numeric value as it is.
    void setRowBitrate(int row, const BitrateSetting& setting, bool initial);
    bool btrColumnVisible() const { return btrColumnVisible_; }
    bool btrCellEditable(int row) const;
    const BitrateChoices& bitrateChoices() const { return choices_; }
    // Acts only while the table has no rows.
    void mergeBitrateChoices(const QList<BitrateSetting>& found);

    const QStringList& netList() const { return netList_; }
    // Net entries of the found nets plus "not avail." entries for the nets
    // of rows that are missing; every row stays on its net.
    void fillNetCombos(const CanNetTable& nets);
    void selectNet(int row, int net);
    void selectNetByText(int row, const QString& text) { selectNet(row, leadingNumber(text)); }
    // Acts only while the table has no rows.
    void presetNetList(const QStringList& entries);

    bool isCurveEnabled(int row) const;
    void setCurveEnabled(int row, bool on);
    int styleIndex(int row) const;
    void setStyleIndex(int row, int index);

    std::array<CustomAxisSetting, 2>& customAxes() { return customAxes_; }
    const std::array<CustomAxisSetting, 2>& customAxes() const { return customAxes_; }

private:
    struct Row {
        std::array<QString, kConfigColumnCount> texts;
        QColor color;
        bool id29 = false;
        int netIndex = -1;
        int bitrateIndex = 0;
        int posIndex = 0;
        int dataType = 0;
        int byteOrder = 0;
        int axis = 0;
        bool btrEditable = false;
        bool enabled = true;
        int style = 0;
    };

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    void updateBtrColumnVisibility();

    std::vector<Row> rows_;
    QStringList netList_;
    BitrateChoices choices_;
    bool btrColumnVisible_ = true;
    std::array<CustomAxisSetting, 2> customAxes_;
};
