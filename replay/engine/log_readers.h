#pragma once

#include <QString>

#include "replay/log_import.h"

namespace replay {

class ImportProgress;

// The two readers of an import; each fills the log, the counts and, for
// binary logs, the header record. A file that cannot be opened reads as
// empty and gives false.
bool readBinaryLog(const QString& path, ImportProgress& progress, ImportResult& result);
bool readTextLog(const QString& path, ImportProgress& progress, ImportResult& result);

}  // namespace replay
