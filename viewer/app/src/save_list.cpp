/*
 * Builds the whole list as Latin-1 text in memory first, then writes it to a file that gets its
 * final name in commit.
 */
#include "save_list.h"

#include "dictora/object_list_model.h"
#include "win/final_file.h"

#include <QFile>

QByteArray listText(const dictora::ObjectListModel& list)
{
    QByteArray text;
    for (int row = 0; row < list.rowCount(); ++row) {
        text += list.text(row, 0).toLatin1();
        for (int column = 1; column < list.columnCount(); ++column) {
            text += '\t';
            // Pads but does not cut: "4" gets 19 spaces, while a text longer than 20 characters
            // stays whole.
            text += list.text(row, column).leftJustified(20, QLatin1Char(' ')).toLatin1();
        }
        text += '\n';
    }
    return text;
}

bool saveListFile(const QString& path, const dictora::ObjectListModel& list)
{
    win::FinalFile file(QFile::encodeName(path).toStdString());
    if (!file.open()) {
        return false;
    }
    const QByteArray text = listText(list);
    std::fwrite(text.constData(), 1, size_t(text.size()), file.stream());
    return file.commit();
}
