/*
 * Reads and writes integer and string settings in the current user's registry, below a company and
 * an application name. Each call opens its key anew through sectionPath, so no handle is kept
 * between calls. Reads answer a missing key or value with the caller's fallback, and writes report
 * a failure as false.
 */
#include "shell/app_profile.h"

#include "registry/registry.h"

AppProfile::AppProfile(const std::string& company, const std::string& application)
    : keyPath_("Software\\" + company + "\\" + application)
{ }

std::string AppProfile::sectionPath(const std::string& section) const
{
    // An empty section means the application's own key; "Recent Paths" becomes a subkey below it.
    return section.empty() ? keyPath_ : keyPath_ + "\\" + section;
}

std::int32_t AppProfile::GetProfileInt(const std::string& section, const std::string& entry,
                                       std::int32_t fallback) const
{
    const auto key = reg::Key::open(reg::Root::CurrentUser, sectionPath(section));
    if (!key.ok())
        return fallback;
    const auto value = key.value.queryDword(entry);
    // The registry holds the number unsigned, and the cast brings the sign back: -1 is written as
    // 0xFFFFFFFF and read as -1.
    return value.ok() ? std::int32_t(value.value) : fallback;
}

std::string AppProfile::GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& fallback) const
{
    const auto key = reg::Key::open(reg::Root::CurrentUser, sectionPath(section));
    if (!key.ok())
        return fallback;
    const auto value = key.value.queryString(entry);
    return value.ok() ? value.value : fallback;
}

bool AppProfile::WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value) const
{
    // Uses create where the readers use open, so that a section can be written before it exists.
    const auto key = reg::Key::create(reg::Root::CurrentUser, sectionPath(section));
    return key.ok() && key.value.setDword(entry, std::uint32_t(value)).ok();
}

bool AppProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value) const
{
    const auto key = reg::Key::create(reg::Root::CurrentUser, sectionPath(section));
    return key.ok() && key.value.setString(entry, value).ok();
}

AppProfile MonitorAppProfile(bool linOption)
{
    return AppProfile("Orvek", linOption ? "lumora_lin" : "lumora");
}
