#pragma once

#include <string>

#include "plugin_host/plugin.h"

// The built-in plug-in that decodes frames with a DBC database and, outside
// LIN mode, the CANopen protocol. Settings and texts are static data of the
// program: one call at a time (the background conversion's requests are
// refused before they touch them).
namespace plugins {

inline constexpr const char* kDbcPluginClassId = "Lumora::Orvek::CLS_CDBCPlugin";

struct DbcPluginSettings {
    std::string dbcFile;  // "Settings", at most 260 characters
    bool dbc = false;
    int columns = 2;  // 0 none, 1 signal count, 2 count and eight signal/value pairs
    int tips = 2;  // 0 none, 1 on the count column, 2 also on the pairs
    bool details = true;
    bool signalDescription = false;
    bool canopen = false;
    bool canopenDetails = true;
    bool canopenTips = true;
};

// The settings the plug-in works with (what LoadSettings read or the
// settings dialog changed).
DbcPluginSettings& CurrentDbcPluginSettings();

class CDbcPlugin final : public CPlugin {
public:
    CDbcPlugin();
    ~CDbcPlugin() override;
    std::unique_ptr<CPlugin> Clone() const override;
    std::string GetClassId() const override { return kDbcPluginClassId; }

protected:
    bool Bind(const std::string& path, std::string& errorText) override;
    bool Unbind(std::string* errorText) override;
};

}  // namespace plugins
