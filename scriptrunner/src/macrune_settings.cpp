/*
 * Reads and writes the settings straight through the registry wrapper, with no cache in between.
 * Reads pass through readValue, which turns a missing key or value into nullopt, and then textOf,
 * which does the same for a wrong type; the callers add the fallback. Writes pass through store,
 * as text even for booleans.
 */
#include "macrune_settings.h"

#include "registry/registry.h"

#include <QTextEdit>
#include <QVariant>

namespace macrune {
namespace {

constexpr char kSettingsKey[] = "Software\\Orvek\\Macrune";
constexpr char kRegisteredPython[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Python.exe";

std::optional<reg::Value> readValue(reg::Root root, const char* path, const char* name)
{
    const auto key = reg::Key::open(root, path);
    if (!key.ok())
        return std::nullopt;
    const auto value = key.value.queryValue(name);
    if (!value.ok())
        return std::nullopt;
    return value.value;
}

std::optional<QString> textOf(const std::optional<reg::Value>& value)
{
    if (!value || (value->type != reg::REG_SZ && value->type != reg::REG_EXPAND_SZ))
        return std::nullopt;
    return QString::fromUtf8(value->data.c_str());  // up to the terminating zero
}

bool store(const char* name, std::string_view text)
{
    const auto key = reg::Key::create(reg::Root::CurrentUser, kSettingsKey);
    return key.ok() && key.value.setString(name, text).ok();
}

}  // namespace

std::optional<QString> readSetting(const char* name)
{
    return textOf(readValue(reg::Root::CurrentUser, kSettingsKey, name));
}

QString readSetting(const char* name, const QString& fallback)
{
    return readSetting(name).value_or(fallback);
}

bool readBoolSetting(const char* name, bool fallback)
{
    const auto value = readValue(reg::Root::CurrentUser, kSettingsKey, name);
    // A non-zero byte in any place counts as true, so byte order does not matter: 01 00 00 00 and
    // 00 00 00 01 both read as true.
    if (value && value->type == reg::REG_DWORD && value->data.size() == 4)
        return value->data != std::string(4, '\0');
    // toBool is false for an empty text, "0" and "false" in any case; another text, such as "no",
    // is true.
    if (const auto text = textOf(value))
        return QVariant(*text).toBool();  // as the toolkit reads its own "true" and "false"
    return fallback;
}

bool writeSetting(const char* name, const QString& text)
{
    // The view given to store does not own its characters, so the bytes need a name that outlives
    // the call.
    const QByteArray bytes = text.toUtf8();
    return store(name, std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool writeBoolSetting(const char* name, bool value)
{
    return store(name, value ? "true" : "false");
}

QString defaultPythonPath()
{
    const auto registered = textOf(readValue(reg::Root::Machine, kRegisteredPython, ""));
    return registered && !registered->isEmpty() ? *registered : QStringLiteral("python3");
}

QString pythonCommand()
{
    const QString configured = readSetting(kPythonPath, QString());
    return configured.isEmpty() ? defaultPythonPath() : configured;
}

std::optional<QFont> usableFont(const QString& text)
{
    QFont font;
    if (text.isEmpty() || !font.fromString(text) || font.family().isEmpty())
        return std::nullopt;
    return font;
}

QFont defaultConsoleFont()
{
    // Builds a real widget, so a QApplication must exist already.
    return QTextEdit().font();
}

}  // namespace macrune
