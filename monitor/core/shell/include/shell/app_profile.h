#pragma once

#include <cstdint>
#include <string>

// The application's per-user settings in the registry, in the manner of the
// framework's profile functions after SetRegistryKey: values live under
// HKEY_CURRENT_USER "Software\<company>\<application>\<section>"; the empty
// section is the application's key itself. Numbers are REG_DWORD values,
// texts REG_SZ values.
class AppProfile {
public:
    AppProfile(const std::string& company, const std::string& application);

    // "Software\Orvek\lumora".
    const std::string& keyPath() const { return keyPath_; }

    std::int32_t GetProfileInt(const std::string& section, const std::string& entry, std::int32_t fallback) const;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& fallback = {}) const;
    // False when the registry could not be written.
    bool WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value) const;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) const;

private:
    std::string sectionPath(const std::string& section) const;

    std::string keyPath_;
};

// The monitor's own key: company "Orvek", application "lumora", or
// "lumora_lin" when --lin was given (a program name with "_lin" alone does
// not change the key).
AppProfile MonitorAppProfile(bool linOption);
