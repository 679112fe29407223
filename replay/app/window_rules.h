#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>
#include <QVariant>

// The main window's rules as plain functions: its title, why the start
// button cannot start, which bit-rate editor page shows, the command line.
namespace replay {

QString windowTitleOf(bool projectValid, const QString& projectPath, bool modified);

// Where the reason a run cannot start is shown.
enum class StartAnchor { None, StartButton, BitrateBox, NetBox };

struct StartDecision {
    bool enabled = false;
    QString reason;  // empty when the start button only lacks enabled rows or a net
    StartAnchor anchor = StartAnchor::None;
};

struct StartInputs {
    bool anyEnabled = false;
    bool enabledFd = false;  // an enabled row carries CAN FD frames
    bool fdEntries = false;  // the VYLAN library offers the CAN FD entry points
    int net = -1;
    std::uint32_t netFeatures = 0;
    bool bitrateAllowsFd = false;
};
StartDecision startDecisionOf(const StartInputs& in);
inline const QString kStartTooltip = QStringLiteral("Start / Stop playback");
QString startTooltipOf(const StartDecision& decision);

// Page of the bit-rate editor stack for a choice position.
int bitratePageOf(int index, int btrIndex, int numericIndex, int firstExtraIndex);

// The net number an entry of the net list carries, -1 when none.
int netOfItemData(const QVariant& data);

struct CommandLine {
    QString projectPath;  // the first argument ending in "wydprj"
    bool noStyle = false;
    bool run = false;
};
CommandLine parseCommandLine(const QStringList& arguments);  // program name first

}  // namespace replay
