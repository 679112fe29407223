/*
 * Stores and fetches raw byte values under the current user's registry hive, one key per program
 * name, and reports failure as an empty array on reading and as false on writing.
 */
#include "placement/program_settings.h"

#include <span>

#include "registry/registry.h"

namespace {

std::string keyPath(const QString& program)
{
    return "Software\\Orvek\\" + program.toStdString();
}

}  // namespace

// An empty result can also come from a stored value of zero length, so a caller can't tell that
// from a missing key or value.
QByteArray readProgramSetting(const QString& program, const QString& name)
{
    const auto key = reg::Key::open(reg::Root::CurrentUser, keyPath(program));
    if (!key.ok())
        return {};
    const auto value = key.value.queryBinary(name.toStdString());
    if (!value.ok())
        return {};
    return QByteArray(reinterpret_cast<const char*>(value.value.data()), int(value.value.size()));
}

bool writeProgramSetting(const QString& program, const QString& name, const QByteArray& value)
{
    const auto key = reg::Key::create(reg::Root::CurrentUser, keyPath(program));
    if (!key.ok())
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.constData());
    return key.value.setBinary(name.toStdString(), std::span<const std::uint8_t>(bytes, std::size_t(value.size())))
        .ok();
}
