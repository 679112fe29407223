#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "replay/id_table.h"
#include "replay/log_import.h"
#include "replay/log_presets.h"
#include "replay/playback_start.h"
#include "replay/project_file.h"

// A project opened without a window, as an unattended run needs it: its
// log imported, the presets of header and project applied, the disabled
// identifiers taken over.
namespace replay {

struct ProjectSession {
    ProjectValues values;
    ImportResult imported;
    BitrateChoiceList choices;
    LogPresets presets;
    IdTable table;
};

// Nothing when the project or its log cannot be read (a log neither where
// the project says nor beside it counts as missing); a log changed since
// the project was saved only adds the warning. Every message goes to messages.
std::unique_ptr<ProjectSession> openProjectUnattended(const QString& path, std::vector<ImportMessage>& messages,
                                                      const std::string& monitorIni = monitorIniPath());

// The run the session asks for on the given nets.
PlaybackRequest playbackRequestOf(const ProjectSession& session, const std::vector<CanNet>& nets, QObject* window);

}  // namespace replay
