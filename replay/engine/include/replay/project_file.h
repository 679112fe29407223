#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "replay/log_presets.h"

// The replay project file (.wydprj): a small XML document naming the log
// to replay and how. Reading and writing need no window; the questions the
// opening may raise (a moved log, a changed log) come back as data.
namespace replay {

struct ProjectRepeat {
    bool enabled = false;
    int pauseMs = 0;
    int count = 0;
    bool operator==(const ProjectRepeat&) const = default;
};

// The project's values as the file holds them; absent attributes read as
// the defaults below.
struct ProjectValues {
    QString filever;
    QString file;
    QString path;
    QString datetime;
    QString net;
    QString calcSof = QStringLiteral("1");
    QString calcBaud = QStringLiteral("1000");
    QString calcBaudFdData = QStringLiteral("8000");
    QString hwSched = QStringLiteral("1");
    QString disabledIds;
    QString bitrateName;
    QString bitrate;
    QString baud;
    ProjectRepeat repeat;
    QString header;

    ProjectPresetValues presetValues() const { return {net, bitrate, bitrateName, baud, calcBaud, calcBaudFdData}; }
    bool calcSofOn() const { return calcSof.toInt() != 0; }
    bool hwSchedOn() const { return hwSched.toInt() != 0; }
};

// What the window's controls hold when it saves.
struct ProjectState {
    QString dataFilePath;  // the loaded log
    QString netText;  // the net list's entry, "%1: %2"
    bool calcSof = true;
    double calcNominalKbit = 1000;
    double calcDataKbit = 8000;
    bool hwSched = false;
    QString disabledIds;
    // The bit rate in force: the selected choice, with the typed register
    // value or rate for the BTR and numeric entries; none without a selection.
    std::optional<BitrateSetting> bitrate;
    QString bitrateChoiceName;
    ProjectRepeat repeat;
    QString headerText;
};

// The values a save writes.
ProjectValues projectValuesOf(const ProjectState& state);

// Writes the project under a temporary name and renames it into place;
// false with "Cannot write file %1" in message.
bool writeProjectFile(const QString& path, const ProjectValues& values, QString* message);

// Reads a project; nothing with "Cannot read file \"%1\"" or "Cannot parse
// xml-file \"%1\"" in message.
std::optional<ProjectValues> readProjectFile(const QString& path, QString* message);

// Where the project's log is, and what the opening has to ask.
struct LogLocation {
    QString logPath;  // the log found, empty when the user must pick it
    QString fileName;  // the log's file name
    QString notFoundText;  // the text shown before the file dialog
};
LogLocation locateProjectLog(const QString& projectPath, const ProjectValues& values);

// The warning text when a log's modification time differs from the
// project's by more than 120 s; nothing without "filever" or a difference.
std::optional<QString> dateCheckQuestion(const ProjectValues& values, const QDateTime& logModifiedUtc);

// "Save As" appends ".wydprj" unless the name ends in it (case-sensitive).
QString projectPathWithSuffix(const QString& chosen);

}  // namespace replay
