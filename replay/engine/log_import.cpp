/*
 * Picks a reader by the path's case-sensitive ending, lets it fill the log and the per-id counts,
 * and collects the messages for the user. The check for CAN frames comes last and also runs after
 * an unknown file type or a failed open, so such an import carries at least two messages.
 */
#include "replay/log_import.h"

#include <QFileInfo>

#include "import_progress.h"
#include "log_readers.h"

namespace replay {

namespace {

ImportMessage critical(const QString& text)
{
    return {ImportMessage::Kind::Critical, QStringLiteral("Critical Error"), text};
}

}  // namespace

bool noCanFrames(const IdStatisticsMap& statistics)
{
    // Entries with the event flag do not count as frames, and an empty map gives true.
    for (const auto& [id, counts] : statistics)
        if (!(id & kIdFlagEvent))
            return false;
    return true;
}

ImportResult importLog(const QString& path, const ImportCallbacks& callbacks)
{
    ImportResult result;
    result.log.dataFilePath = path;
    result.binary = path.endsWith(QLatin1String("qrmlog"));
    const bool text = path.endsWith(QLatin1String("txt"));
    if (!result.binary && !text) {
        result.messages.push_back(critical(QStringLiteral("Unknown file type %1").arg(path)));
    } else {
        const auto size = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(path).size(), 0));
        ImportProgress progress(size, result.binary ? 300 : 500, callbacks, result.messages);
        const bool opened = result.binary ? readBinaryLog(path, progress, result) : readTextLog(path, progress, result);
        // Goes in front of anything the reader has already reported.
        if (!opened)
            result.messages.insert(result.messages.begin(), critical(QStringLiteral("Cannot read file %1").arg(path)));
    }
    if (noCanFrames(result.statistics))
        result.messages.push_back(
            {ImportMessage::Kind::Information, QStringLiteral("Rewynd"), QStringLiteral("No CAN frames loaded!")});
    return result;
}

}  // namespace replay
