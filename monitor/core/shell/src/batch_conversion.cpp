/*
 * Runs the two conversions that work from the command line without the main window, each ending in
 * a message box and an exit code for the process. RunDbcConversion only passes two paths on and
 * reports the result. ConvertLogFilesToText first settles its inputs, taking the command line's
 * values before those in the profile, and then converts the listed files in one call.
 */
#include "shell/batch_conversion.h"

#include "dbc/dbc_convert.h"
#include "dialogs/advanced_settings.h"
#include "processing/id_description_map.h"
#include "processing/log_batch_conversion.h"
#include "shell/command_line.h"
#include "shell/lin_mode.h"
#include "shell/monitor_ini.h"
#include "shell/services/monitor_seams.h"
#include "win/messagebox.h"
#include "win/profile.h"

int RunDbcConversion(const std::string& inputPath, const std::string& outputPath)
{
    const DbcConvertResult result = ConvertDbcToCsv(inputPath, outputPath);
    // Any exit code but 0 adds the error icon; the code itself is returned unchanged.
    const unsigned flags = result.exitCode == 0 ? win::MB_OK : win::MB_OK | win::MB_ICONERROR;
    win::MessageBox(nullptr, QString::fromStdString(result.message), QString::fromLatin1(kDbcConvertCaption), flags);
    return result.exitCode;
}

int ConvertLogFilesToText(const CMonitorCommandLineInfo& commandLine, PluginHost& plugins)
{
    // A profile named on the command line replaces the monitor's own ini file for all lookups
    // below.
    const std::string profile = commandLine.fileName.empty() ? GetMonitorIniPath() : commandLine.fileName;
    std::string idDescriptions = commandLine.idDescriptionFile;
    if (idDescriptions.empty()) {
        // Asked only when the command line names no description file, so the length check applies
        // to the profile's entry alone. A path of exactly the limit is still accepted.
        idDescriptions = win::GetPrivateProfileString("settings", "id2description", "", profile);
        // A path cut short would name another file: too long a path loads none.
        if (idDescriptions.size() > CAdvancedSettings::kIdDescriptionLimit) {
            idDescriptions.clear();
            win::MessageBox(nullptr,
                            QStringLiteral("The path of the ID description file in the profile is too long; no ID "
                                           "description file is loaded."),
                            QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
        }
    }
    processing::CIdDescriptionMap idMap;
    idMap.Load(idDescriptions);
    std::string pluginName = commandLine.pluginName;
    if (pluginName.empty())
        pluginName = win::GetPrivateProfileString("Hexmir Profile", "Plugin", "", profile);

    processing::BatchConvertOptions options;
    // The options hold only a pointer, so idMap must live until the conversion has returned.
    options.idMap = &idMap;
    // Without a plugin name in either place the conversion runs with a null plugin.
    options.plugin = pluginName.empty() ? nullptr : plugins.LoadConversionPlugin(pluginName, profile);
    options.linMode = IsLinMode();
    const processing::BatchConvertResult result = processing::ConvertLogFilesToText(commandLine.convertFiles, options);
    win::MessageBox(nullptr, QString::fromStdString(result.message), QString::fromStdString(result.caption),
                    win::MB_OK | (result.warning ? win::MB_ICONWARNING : 0));
    return result.exitCode;
}
