#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The texts that the signal view's popup puts on the clipboard: tab-separated
// columns, lines ending in "\r\n", a value text split into number and unit.
namespace signalview {

struct ValueAndUnit {
    QString value;
    QString unit;
};
// The unit follows the first blank after the leading ones; the value keeps
// the leading blanks.
ValueAndUnit SplitValueAndUnit(const QString& text);

// The text lines of a message: message lines, signal names, values, raw values.
using MessageLines = std::array<QStringList, 4>;
// Each message: its message lines, a title line, then one line per signal;
// an empty line between two messages.
QString FullMessagesText(const std::vector<MessageLines>& messages);

// A selected row: the first message line of its message and its own texts
// of the signal, value and raw columns.
struct SelectedRow {
    QString message;
    std::array<QString, 3> texts;
};
// One line per row that holds any text.
QString SelectedRowsText(const std::vector<SelectedRow>& rows);

}  // namespace signalview
