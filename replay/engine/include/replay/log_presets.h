#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "replay/bitrate_choices.h"

// The presets of the main window's net, bit-rate and back-calculation
// controls, derived from a log's header and overridden by a project.
namespace replay {

struct LogPresets {
    int bitratePosition = 0;  // into the bit-rate choices; -1 selects nothing
    QString btrText;
    double numericKbit = 0;
    double calcNominalKbit = 1000;
    double calcDataKbit = 8000;
    int net = 0;
    bool operator==(const LogPresets&) const = default;
};

// The values of a project that override the header's presets (texts as the
// project file holds them; empty when absent).
struct ProjectPresetValues {
    QString net;
    QString bitrate;
    QString bitrateName;
    QString baud;
    QString calcBaud;
    QString calcBaudFdData;
};

// From a binary header record (2093 bytes, zero when the log had none); the
// net comes from offset 77.
void parseBinaryLogHeader(const BitrateChoiceList& choices, const std::vector<std::uint8_t>& record,
                          LogPresets& presets);
// From the header lines of a text log, the net included.
void parseTextLogHeader(const BitrateChoiceList& choices, const QString& headerText, LogPresets& presets);
// A project's values over the header's; a project bit rate not in the list
// is appended to it.
void applyProjectPresets(BitrateChoiceList& choices, const ProjectPresetValues& project, LogPresets& presets);

}  // namespace replay
