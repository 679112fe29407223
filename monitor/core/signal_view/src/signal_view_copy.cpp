/*
 * Turns message columns into tab-separated clipboard text, for whole messages or for single rows.
 * Both forms send the value through SplitValueAndUnit to give number and unit a field each. They
 * differ at the line end: a full message has no tab after the raw value, a selected row has one.
 */
#include "signal_view/signal_view_copy.h"

#include <algorithm>

namespace signalview {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");

QString lineOf(const QStringList& lines, int line)
{
    return line < lines.size() ? lines[line] : QString();
}

}  // namespace

// For "  85 degC" the search starts at 2 and finds the blank at 4, which gives "  85" and "degC".
// In "12  V" the first blank is taken, so the unit is " V". Text without a further blank is all
// value.
ValueAndUnit SplitValueAndUnit(const QString& text)
{
    int start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    const int blank = text.indexOf(QLatin1Char(' '), start);
    if (blank < 0)
        return {text, {}};
    return {text.left(blank), text.mid(blank + 1)};
}

QString FullMessagesText(const std::vector<MessageLines>& messages)
{
    QString text;
    for (std::size_t index = 0; index < messages.size(); ++index) {
        const MessageLines& message = messages[index];
        if (index > 0)
            text += kLineEnd;
        for (const QString& line : message[0])
            if (!line.isEmpty())
                text += line + kLineEnd;
        text += QStringLiteral("Message\tSignal\tValue\tRaw") + kLineEnd;
        const QString first = lineOf(message[0], 0);
        // The columns may differ in length, so the longest decides and lineOf fills the gaps with
        // empty texts.
        const int steps = std::max({message[1].size(), message[2].size(), message[3].size()});
        for (int line = 0; line < steps; ++line) {
            const QString signal = lineOf(message[1], line);
            const QString value = lineOf(message[2], line);
            const QString raw = lineOf(message[3], line);
            // The first step with three empty columns ends the message, even if later lines hold
            // text.
            if (signal.isEmpty() && value.isEmpty() && raw.isEmpty())
                break;
            const ValueAndUnit split = SplitValueAndUnit(value);
            text += first + kTab + signal + kTab + split.value + kTab + split.unit + kTab + raw + kLineEnd;
        }
    }
    return text;
}

QString SelectedRowsText(const std::vector<SelectedRow>& rows)
{
    QString text;
    for (const SelectedRow& row : rows) {
        // The message text alone does not make a row worth copying.
        if (std::all_of(row.texts.begin(), row.texts.end(), [](const QString& t) { return t.isEmpty(); }))
            continue;
        QString collected;
        for (std::size_t column = 0; column < row.texts.size(); ++column) {
            const QString& cell = row.texts[column];
            if (column == 1 && !cell.isEmpty()) {
                const ValueAndUnit split = SplitValueAndUnit(cell);
                collected += split.value + kTab + split.unit;
            } else {
                collected += cell;
            }
            collected += kTab;
        }
        text += row.message + kTab + collected + kLineEnd;
    }
    return text;
}

}  // namespace signalview
