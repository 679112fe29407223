/*
 * Saves the playback settings to an XML project file, reads them back and finds the log a project
 * belongs to. projectValuesOf turns the state into texts, which writeProjectFile stores as
 * attributes and readProjectFile returns in the same ProjectValues form. With those values,
 * locateProjectLog looks for the log file and dateCheckQuestion compares its modification time
 * with the recorded one. Values absent from a project stay unset, so that later steps can tell
 * them from empty ones.
 */
#include "replay/project_file.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace replay {

namespace {

QString numberText(double value)
{
    // Fifteen significant digits bring back a decimal rate as entered: 83.333 is written as
    // "83.333", without binary rounding noise.
    return QString::number(value, 'g', 15);
}

}  // namespace

ProjectValues projectValuesOf(const ProjectState& state)
{
    ProjectValues v;
    const QFileInfo log(state.dataFilePath);
    v.filever = QStringLiteral("3");
    v.file = log.fileName();
    v.path = log.absolutePath();
    // Written in UTC, which dateCheckQuestion assumes when it reads the text back.
    v.datetime = log.lastModified().toUTC().toString(Qt::ISODate);
    v.net = state.netText;
    v.calcSof = state.calcSof ? QStringLiteral("1") : QStringLiteral("0");
    v.calcBaud = numberText(state.calcNominalKbit);
    v.calcBaudFdData = numberText(state.calcDataKbit);
    v.hwSched = state.hwSched ? QStringLiteral("1") : QStringLiteral("0");
    v.disabledIds = state.disabledIds;
    // Without a bit rate both texts stay null, and writeProjectFile then leaves out their
    // attributes.
    if (state.bitrate) {
        v.bitrateName = state.bitrateChoiceName;
        v.bitrate = state.bitrate->toText();
    }
    v.repeat = state.repeat;
    v.header = state.headerText;
    return v;
}

bool writeProjectFile(const QString& path, const ProjectValues& v, QString* message)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Rewynd"));
    document.appendChild(root);
    const std::pair<const char*, const QString*> attributes[] = {
        {"filever", &v.filever},   {"file", &v.file},
        {"path", &v.path},         {"datetime", &v.datetime},
        {"Net", &v.net},           {"CalcSof", &v.calcSof},
        {"CalcBaud", &v.calcBaud}, {"CalcBaudFdData", &v.calcBaudFdData},
        {"HwSched", &v.hwSched},   {"disabledIds", &v.disabledIds},
    };
    for (const auto& [name, value] : attributes)
        root.setAttribute(QString::fromLatin1(name), *value);
    // Tests for null and not for empty, so a bit rate with an empty name is still written.
    if (!v.bitrate.isNull() || !v.bitrateName.isNull()) {
        root.setAttribute(QStringLiteral("bitrate-name"), v.bitrateName);
        root.setAttribute(QStringLiteral("bitrate"), v.bitrate);
    }
    QDomElement repeat = document.createElement(QStringLiteral("Repeat"));
    repeat.setAttribute(QStringLiteral("Enable"), v.repeat.enabled ? 1 : 0);
    repeat.setAttribute(QStringLiteral("Pause"), v.repeat.pauseMs);
    repeat.setAttribute(QStringLiteral("Count"), v.repeat.count);
    root.appendChild(repeat);
    QDomElement header = document.createElement(QStringLiteral("header"));
    header.appendChild(document.createTextNode(QLatin1Char('\n') + v.header));
    root.appendChild(header);

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure leaves
    // an existing project as it was. The stream has to be flushed before that, or text still in
    // its buffer would be missing.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QTextStream out(&file);
        out.setCodec("UTF-8");
        document.save(out, 4);
        out.flush();
        if (file.commit())
            return true;
    }
    if (message)
        *message = QStringLiteral("Cannot write file %1").arg(path);
    return false;
}

std::optional<ProjectValues> readProjectFile(const QString& path, QString* message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = QStringLiteral("Cannot read file \"%1\"").arg(path);
        return std::nullopt;
    }
    QDomDocument document;
    if (!document.setContent(&file)) {
        if (message)
            *message = QStringLiteral("Cannot parse xml-file \"%1\"").arg(path);
        return std::nullopt;
    }
    const QDomElement root = document.documentElement();
    ProjectValues v;
    // An absent attribute leaves the value untouched; dateCheckQuestion depends on a null filever
    // to recognise this.
    const auto read = [&root](const char* name, QString& value) {
        const QString key = QString::fromLatin1(name);
        if (root.hasAttribute(key))
            value = root.attribute(key);
    };
    read("filever", v.filever);
    read("file", v.file);
    read("path", v.path);
    read("datetime", v.datetime);
    read("Net", v.net);
    read("CalcSof", v.calcSof);
    read("CalcBaud", v.calcBaud);
    read("CalcBaudFdData", v.calcBaudFdData);
    read("HwSched", v.hwSched);
    read("disabledIds", v.disabledIds);
    read("bitrate-name", v.bitrateName);
    read("bitrate", v.bitrate);
    // Not among the attributes writeProjectFile stores. applyProjectPresets uses it when there is
    // no bitrate text.
    read("Baud", v.baud);
    const QDomElement repeat = root.firstChildElement(QStringLiteral("Repeat"));
    // Without a Repeat element the defaults remain; an attribute missing from the element reads as
    // 0.
    if (!repeat.isNull()) {
        v.repeat.enabled = repeat.attribute(QStringLiteral("Enable")).toInt() != 0;
        v.repeat.pauseMs = repeat.attribute(QStringLiteral("Pause")).toInt();
        v.repeat.count = repeat.attribute(QStringLiteral("Count")).toInt();
    }
    return v;
}

// The recorded directory is tried before the project's own, which finds the log when both files
// were moved together. notFoundText is set only when logPath stays empty.
LogLocation locateProjectLog(const QString& projectPath, const ProjectValues& values)
{
    LogLocation location;
    location.fileName = values.file;
    const QString recorded = QDir(values.path).filePath(values.file);
    const QString beside = QFileInfo(projectPath).absoluteDir().filePath(values.file);
    if (!values.file.isEmpty() && QFileInfo(recorded).isFile())
        location.logPath = recorded;
    else if (!values.file.isEmpty() && QFileInfo(beside).isFile())
        location.logPath = beside;
    else
        location.notFoundText = QStringLiteral("The log data file \"%1\" not found!\nSelect the location of the log "
                                               "data file in the following dialog.")
                                    .arg(values.file);
    return location;
}

std::optional<QString> dateCheckQuestion(const ProjectValues& values, const QDateTime& logModifiedUtc)
{
    if (values.filever.isNull())
        return std::nullopt;
    QDateTime project = QDateTime::fromString(values.datetime, Qt::ISODate);
    // A text without a zone is parsed as local time; this keeps its clock reading and declares it
    // UTC.
    project.setTimeSpec(Qt::UTC);
    const QDateTime data = logModifiedUtc.toUTC();
    // Differences of up to 120 seconds either way are accepted: 10:00:00 against 10:02:00 passes,
    // 10:02:01 raises the question. A missing or unreadable project date raises it too.
    if (project.isValid() && std::llabs(project.secsTo(data)) <= 120)
        return std::nullopt;
    return QStringLiteral("Date/Time of data (log file) differs from project reference!\n\nProject:\t %1\nData:\t "
                          "%2\n\nContinue opening of project?")
        .arg(project.toString(), data.toString());
}

// The comparison is case-sensitive: "run.wydprj" stays as it is, while "run" and "run.WYDPRJ" get
// the suffix added.
QString projectPathWithSuffix(const QString& chosen)
{
    return chosen.endsWith(QLatin1String(".wydprj")) ? chosen : chosen + QLatin1String(".wydprj");
}

}  // namespace replay
