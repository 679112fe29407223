/*
 * Turns a project file into a session that can be played without a window, and a session into the
 * request that starts playback. Opening reads the project values, finds and imports the log, feeds
 * the log's header and then the project's presets into one presets object, and fills the id table.
 * Problems land in the caller's message list; a null session means that the project could not be
 * read or its log not found. The request is built later from that session and the caller's list of
 * nets.
 */
#include "replay/project_session.h"

#include <QFileInfo>

namespace replay {

namespace {
// What the window's BTR and numeric fields hold until a preset fills them.
const QString kInitialBtrText = QStringLiteral("2F0009");
constexpr double kInitialNumericKbit = 400;
}  // namespace

std::unique_ptr<ProjectSession> openProjectUnattended(const QString& path, std::vector<ImportMessage>& messages,
                                                      const std::string& monitorIni)
{
    // Returns nullptr so that both failing exits can record their text and hand back an empty
    // pointer in one statement.
    const auto critical = [&messages](const QString& text) {
        messages.push_back({ImportMessage::Kind::Critical, QStringLiteral("Critical Error"), text});
        return nullptr;
    };
    QString message;
    std::optional<ProjectValues> values = readProjectFile(path, &message);
    if (!values)
        return critical(message);
    const LogLocation location = locateProjectLog(path, *values);
    if (location.logPath.isEmpty())
        return critical(location.notFoundText);
    if (const auto question = dateCheckQuestion(*values, QFileInfo(location.logPath).lastModified()))
        messages.push_back({ImportMessage::Kind::Warning, QStringLiteral("Warning"), *question});

    auto session = std::make_unique<ProjectSession>();
    session->values = *values;
    session->choices.build(monitorIni);
    session->imported = importLog(location.logPath);
    messages.insert(messages.end(), session->imported.messages.begin(), session->imported.messages.end());
    if (session->imported.binary)
        parseBinaryLogHeader(session->choices, session->imported.headerRecord, session->presets);
    else
        parseTextLogHeader(session->choices, session->imported.log.headerText, session->presets);
    // Runs after the header parser on the same presets, so where both set a field the project's
    // value is the one that stays.
    applyProjectPresets(session->choices, values->presetValues(), session->presets);
    session->table.reset(session->imported.statistics);
    if (!values->disabledIds.isEmpty())
        session->table.applyDisabledIds(values->disabledIds);
    return session;
}

PlaybackRequest playbackRequestOf(const ProjectSession& session, const std::vector<CanNet>& nets, QObject* window)
{
    PlaybackRequest request;
    request.window = window;
    // Without a match the request keeps its own defaults; with duplicate net numbers the last
    // entry wins, as the loop does not stop.
    for (const CanNet& net : nets)
        if (net.net == session.presets.net) {
            request.net = net.net;
            request.netFeatures = net.features;
        }
    const ProjectValues& v = session.values;
    // Needs the features copied by the loop above: the project's wish counts if the net has the
    // feature bit too.
    request.hardwareSchedule = v.hwSchedOn() && (request.netFeatures & kNetFeatureHwSchedule);
    request.canFd = session.table.enabledFd();
    request.backCalculation = v.calcSofOn();
    request.calcNominalKbit = session.presets.calcNominalKbit;
    request.calcDataKbit = session.presets.calcDataKbit;
    const int position = session.presets.bitratePosition;
    const QString btrText = session.presets.btrText.isEmpty() ? kInitialBtrText : session.presets.btrText;
    request.numericKbit = session.presets.numericKbit != 0 ? session.presets.numericKbit : kInitialNumericKbit;
    request.bitrate = session.choices.current(position, btrText, request.numericKbit);
    // current() takes the position as it is, together with the typed values, but at() needs a
    // valid index.
    if (position >= 0 && position < session.choices.size())
        request.bitrateChoiceText = session.choices.at(position).name();
    request.repeatLimit = v.repeat.count;
    request.repeatPauseMs = v.repeat.pauseMs;
    request.repeatEnabled = v.repeat.enabled;
    return request;
}

}  // namespace replay
