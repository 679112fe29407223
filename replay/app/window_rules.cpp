/*
 * Decides what the main window shows or does from plain values, with no state kept between calls.
 * The start button's path runs through two steps: the inputs are weighed into a decision, and the
 * tooltip is then worded from that decision. The remaining functions turn list positions, list
 * data and program arguments into a page, a net number or options, and give a fixed fallback for
 * input they do not accept.
 */
#include "window_rules.h"

#include <QFileInfo>

#include "replay/play_list.h"

namespace replay {

QString windowTitleOf(bool projectValid, const QString& projectPath, bool modified)
{
    // Only the last suffix is cut from the file name: "/tmp/a.b.wydprj" with changes gives "*a.b -
    // Rewynd". Without a valid project and path the asterisk is left out too.
    const QString product = QStringLiteral("Rewynd");
    if (!projectValid || projectPath.isEmpty())
        return product;
    return (modified ? QStringLiteral("*") : QString()) + QFileInfo(projectPath).completeBaseName() +
           QStringLiteral(" - ") + product;
}

StartDecision startDecisionOf(const StartInputs& in)
{
    StartDecision d;
    bool fdNet = false;
    bool fdOk = false;
    if (in.enabledFd && in.fdEntries && in.net >= 0) {
        fdNet = (in.netFeatures & kNetFeatureCanFd) != 0;
        fdOk = fdNet && in.bitrateAllowsFd;
    } else if (in.net < 0) {
        return d;
    }
    if (!in.anyEnabled)
        return d;
    // From here a net is chosen and some row is enabled, so classic rows alone may start on it
    // whatever the FD inputs say.
    if (!in.enabledFd || fdOk) {
        d.enabled = true;
        return d;
    }
    // The order matters: fdNet also stays false when the entry points are missing, so that case
    // must be told apart before the interface is blamed.
    if (!in.fdEntries) {
        d.reason = QStringLiteral("CAN FD unavailable");
        d.anchor = StartAnchor::StartButton;
    } else if (fdNet) {
        d.reason = QStringLiteral("No CAN FD bitrate setting");
        d.anchor = StartAnchor::BitrateBox;
    } else {
        d.reason = QStringLiteral("CAN FD unavailabe\non this interface");
        d.anchor = StartAnchor::NetBox;
    }
    return d;
}

QString startTooltipOf(const StartDecision& decision)
{
    return decision.reason.isEmpty() ? kStartTooltip : QStringLiteral("Cannot start:\n%1").arg(decision.reason);
}

int bitratePageOf(int index, int btrIndex, int numericIndex, int firstExtraIndex)
{
    if (index < 1)
        return 2;
    // Both editor positions lie below firstExtraIndex, so they must be tested before the range
    // check. With 18, 19 and 20 as the three indexes, position 5 gives page 0, 18 gives 1, 19
    // gives 3 and 20 gives 2.
    if (index == btrIndex)
        return 1;
    if (index == numericIndex)
        return 3;
    if (index < firstExtraIndex)
        return 0;
    return 2;
}

int netOfItemData(const QVariant& data)
{
    if (!data.isValid() || data.toString().isEmpty())
        return -1;
    bool ok = false;
    const int net = data.toInt(&ok);
    return ok && net >= 0 && net <= 255 ? net : -1;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A second project path matches none of the branches and is ignored, as is any unknown
        // argument.
        if (argument.endsWith(QLatin1String("wydprj")) && line.projectPath.isEmpty())
            line.projectPath = argument;
        else if (argument == QLatin1String("--nostyle"))
            line.noStyle = true;
        else if (argument == QLatin1String("--run"))
            line.run = true;
    }
    return line;
}

}  // namespace replay
