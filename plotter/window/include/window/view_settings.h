#pragma once

#include <QString>

#include "dialogs/form_config.h"

// The view settings file "grafonsettings.xml" in the data folder.
QString viewSettingsPath(const QString& dataFolder);

enum class ViewSettingsRead { Read, CannotRead, CannotParse };

// Reads the file over the given settings: colours, buffer size, refresh
// time, line width and the three switches. Numbers beyond what the options
// dialog allows are clamped to its ranges; a missing Legend keeps the
// legend as it was.
ViewSettingsRead readViewSettings(const QString& path, PlotViewOptions& options);
// Writes the whole file anew; false when it cannot be written.
bool writeViewSettings(const QString& path, const PlotViewOptions& options);
