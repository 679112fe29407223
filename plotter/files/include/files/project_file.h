#pragma once

#include <QString>

#include "acquisition/can_net_info.h"

class CurveConfig;

// The project file (XML, "gfnprj"): the rows of the curve configuration with
// their Enable and Style, and the two custom value axes.

// Writes the file under a temporary name and renames it into place. On
// failure the file is untouched, error holds "Cannot write file %1" and the
// caller keeps its paths.
bool saveProjectFile(const CurveConfig& config, const QString& path, QString* error);

// Replaces the configuration with the file's. The table is emptied first,
// so a failure ("Cannot read file %1", "Cannot parse xml-file %1") leaves an
// empty configuration. nets are the discovered nets for the Net lists.
bool loadProjectFile(CurveConfig& config, const QString& path, const CanNetTable& nets, QString* error);
