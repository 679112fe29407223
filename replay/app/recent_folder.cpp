/*
 * Keeps one folder path as a registry string of the current user.
 */
#include "recent_folder.h"

#include "registry/registry.h"

namespace {
constexpr const char* kKey = "Software\\Orvek\\Rewynd";
constexpr const char* kValue = "recent";
}  // namespace

void storeRecentFolder(const QString& folder)
{
    const auto key = reg::Key::create(reg::Root::CurrentUser, kKey);
    // If the key cannot be created, the folder is dropped without a report.
    if (key.ok())
        key.value.setString(kValue, folder.toStdString());
}

QString storedRecentFolder()
{
    const auto key = reg::Key::open(reg::Root::CurrentUser, kKey);
    // A missing key reads as empty, like a missing value below.
    if (!key.ok())
        return {};
    const auto folder = key.value.queryString(kValue);
    return folder.ok() ? QString::fromStdString(folder.value) : QString();
}
