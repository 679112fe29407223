#pragma once

#include <QString>

// The folder file dialogs open in, kept as "recent" under the current
// user's "Software\Orvek\Rewynd" in the registry layer.
void storeRecentFolder(const QString& folder);
QString storedRecentFolder();  // empty when none is stored
