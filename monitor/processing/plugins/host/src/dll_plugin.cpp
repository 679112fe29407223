/*
 * Supplies the plug-in base class with the parts that need a shared library: Bind opens it and
 * fills the entry-point table, Unbind closes it. Load and Unload of the base class decide when
 * each runs. Unbind sets the handle to null, so a second call does nothing. The class identifier
 * is built from the plug-in's name, publisher and file name.
 */
#include "plugin_host/dll_plugin.h"

#include <algorithm>
#include <cctype>

namespace plugins {

namespace {

std::string blanksAsUnderscores(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

}  // namespace

std::string DllPluginClassId(const std::string& name, const std::string& publisher, const std::string& fileName)
{
    std::string file = blanksAsUnderscores(fileName);
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Only the file name is upper-cased: publisher "Test Lab" and file "My Plug.so" end up as
    // Test_Lab::MY_PLUG.SO.
    return "DLL::" + blanksAsUnderscores(name) + "::" + blanksAsUnderscores(publisher) + "::" + file;
}

CDllPlugin::CDllPlugin(std::string folder, std::string fileName)
    : CPlugin(false, std::move(fileName), std::move(folder))
{ }

CDllPlugin::~CDllPlugin()
{
    // The base destructor could no longer reach this class's Unbind, so the library is released
    // here; a loaded plug-in also gets its unbinding notice through Unload.
    if (IsLoaded())
        Unload();
    else if (module_)
        win::FreeLibrary(module_);
}

std::unique_ptr<CPlugin> CDllPlugin::Clone() const
{
    auto clone = std::make_unique<CDllPlugin>(Folder(), FileName());
    CopyIdentityTo(*clone);
    return clone;
}

std::string CDllPlugin::GetClassId() const
{
    // Cached once the plug-in has named itself, so that an unloaded copy
    // keeps the identity of the loaded one.
    if (!classId_.empty())
        return classId_;
    std::string id = DllPluginClassId(Name(), Publisher(), FileName());
    if (!Name().empty())
        classId_ = id;
    return id;
}

bool CDllPlugin::Bind(const std::string& path, std::string& errorText)
{
    module_ = win::LoadLibrary(path);
    if (!module_) {
        errorText = win::LibraryErrorText();
        return false;
    }
    processing::LookUpPluginEntryPoints(module_, entries_);
    return true;
}

bool CDllPlugin::Unbind(std::string*)
{
    if (module_) {
        win::FreeLibrary(module_);
        module_ = nullptr;
    }
    return true;
}

}  // namespace plugins
