#include "faultor/settings_file.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace faultor {
namespace {

QTextCodec* codePage()
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec;
}

constexpr qint64 kLargestFile = 16 * 1024 * 1024;

}  // namespace

void SettingsWriter::group(const QString& name)
{
    if (!bytes_.isEmpty())
        bytes_ += "\r\n";
    bytes_ += '[' + codePage()->fromUnicode(name) + "]\r\n";
}

void SettingsWriter::entry(const QString& key, int64_t value)
{
    entry(key, QString::number(value));
}

void SettingsWriter::entry(const QString& key, const QString& value)
{
    // A line break inside a value would split its line on reading.
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    bytes_ += codePage()->fromUnicode(key) + " = " + codePage()->fromUnicode(line) + "\r\n";
}

bool SettingsWriter::save(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes_) != bytes_.size())
        return false;
    return file.commit();
}

bool SettingsReader::open(const QString& fileName, SettingsReader& reader)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return false;
    reader = SettingsReader{};
    reader.open_ = true;
    QByteArray group;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            const int end = line.indexOf(']');
            group = (end < 0 ? line.mid(1) : line.mid(1, end - 1)).trimmed();
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        auto& entries = reader.groups_[group];
        if (!entries.contains(key))
            entries.insert(key, line.mid(equals + 1).trimmed());
    }
    return true;
}

const QByteArray* SettingsReader::find(const QString& group, const QString& key) const
{
    const auto entries = groups_.constFind(group.toLatin1());
    if (entries == groups_.constEnd())
        return nullptr;
    const auto value = entries->constFind(key.toLatin1());
    return value == entries->constEnd() ? nullptr : &*value;
}

int64_t SettingsReader::integer(const QString& group, const QString& key, int64_t fallback) const
{
    const QByteArray* value = find(group, key);
    if (!value)
        return fallback;
    bool ok = false;
    const qlonglong number = value->toLongLong(&ok, 10);
    return ok ? number : 0;
}

QString SettingsReader::text(const QString& group, const QString& key, const QString& fallback) const
{
    const QByteArray* value = find(group, key);
    return value ? codePage()->toUnicode(*value) : fallback;
}

}  // namespace faultor
