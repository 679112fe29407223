#pragma once

#include "plugin_host/plugin.h"

// The built-in plug-in that shows CAN FD payloads in one column, a byte view
// in the signal view and edits send-list entries as CAN FD frames. Its texts
// live in static buffers: one call at a time (the background conversion's
// requests are refused before they touch them).
namespace plugins {

inline constexpr const char* kCanFdPluginClassId = "Lumora::Orvek::CLS_CAN_FD_Plugin";

class CanFdPlugin final : public CPlugin {
public:
    CanFdPlugin();
    ~CanFdPlugin() override;
    std::unique_ptr<CPlugin> Clone() const override;
    std::string GetClassId() const override { return kCanFdPluginClassId; }

protected:
    bool Bind(const std::string& path, std::string& errorText) override;
    bool Unbind(std::string* errorText) override;
};

}  // namespace plugins
