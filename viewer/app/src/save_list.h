#pragma once

#include <QByteArray>
#include <QString>

namespace dictora {
class ObjectListModel;
}

// The list as text: one line per row, the first column as it is, every
// further column padded to 20 characters, the columns separated by a TAB.
QByteArray listText(const dictora::ObjectListModel& list);
// Writes it under a temporary name and renames it into place; false when
// that fails.
bool saveListFile(const QString& path, const dictora::ObjectListModel& list);
