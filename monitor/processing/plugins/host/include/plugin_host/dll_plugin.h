#pragma once

#include "plugin_host/plugin.h"
#include "win/library.h"

namespace plugins {

// A plug-in library of the plug-in folder, loaded with a local dlopen.
class CDllPlugin final : public CPlugin {
public:
    CDllPlugin(std::string folder, std::string fileName);
    ~CDllPlugin() override;

    std::unique_ptr<CPlugin> Clone() const override;
    // "DLL::" name "::" publisher "::" FILE NAME, blanks as "_".
    std::string GetClassId() const override;

protected:
    bool Bind(const std::string& path, std::string& errorText) override;
    bool Unbind(std::string* errorText) override;

private:
    win::HMODULE module_ = nullptr;
    mutable std::string classId_;
};

// The class identifier of a library plug-in of this name, publisher and file.
std::string DllPluginClassId(const std::string& name, const std::string& publisher, const std::string& fileName);

}  // namespace plugins
