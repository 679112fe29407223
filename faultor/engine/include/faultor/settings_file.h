#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

namespace faultor {

// The tool's settings files: groups "[name]", entries "key = value", CR LF
// line ends, an empty line before every group but the first, texts in
// Windows-1252.
class SettingsWriter {
public:
    void group(const QString& name);
    void entry(const QString& key, int64_t value);
    void entry(const QString& key, const QString& value);
    const QByteArray& bytes() const { return bytes_; }
    // Written under a temporary name and renamed into place; false when the
    // file cannot be created.
    bool save(const QString& fileName) const;

private:
    QByteArray bytes_;
};

// A settings file read at once; values are looked up by group and key, and
// a missing file, group or key gives the default.
class SettingsReader {
public:
    SettingsReader() = default;  // no file open: every key reads its default
    static bool open(const QString& fileName, SettingsReader& reader);
    bool isOpen() const { return open_; }

    // A value that is no decimal number reads as 0.
    int64_t integer(const QString& group, const QString& key, int64_t fallback) const;
    QString text(const QString& group, const QString& key, const QString& fallback) const;

private:
    const QByteArray* find(const QString& group, const QString& key) const;

    bool open_ = false;
    QHash<QByteArray, QHash<QByteArray, QByteArray>> groups_;
};

}  // namespace faultor
