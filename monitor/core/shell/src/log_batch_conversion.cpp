/*
 * Converts the log files named on the command line to text files and sums up the outcome in a
 * report. Names are expanded as glob patterns; a matching folder is converted at once as a group
 * of its own, while single files are gathered over all patterns and converted together at the end.
 * The id descriptions and the plug-in are loaded first, because one conversion object serves all
 * groups.
 */
#include "shell/log_batch_conversion.h"

#include "shell/command_line.h"
#include "win/messagebox.h"
#include "win/profile.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <glob.h>

namespace {

namespace fs = std::filesystem;

constexpr size_t kPathLimit = 259;
const std::string kPreTrigger = "-pretrig";

// Takes out the first mark only: "run-pretrig_2" becomes "run_2", which lets a pre-trigger log
// sort by the same name as its main log.
std::string withoutPreTrigger(std::string name)
{
    if (const auto at = name.find(kPreTrigger); at != std::string::npos)
        name.erase(at, kPreTrigger.size());
    return name;
}

std::vector<std::string> matches(const std::string& pattern)
{
    std::vector<std::string> found;
    // Zeroed so that globfree can also run after a glob that found nothing or failed.
    glob_t result{};
    if (::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &result) == 0)
        found.assign(result.gl_pathv, result.gl_pathv + result.gl_pathc);
    ::globfree(&result);
    return found;
}

std::vector<std::string> logsInFolder(const fs::path& folder, bool lin)
{
    const QString extension = lin ? ".linlog" : ".qrmlog";
    std::vector<std::string> logs;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto name = QString::fromStdString(entry.path().filename().string());
        if (entry.is_regular_file(error) && name.endsWith(extension, Qt::CaseInsensitive))
            logs.push_back(entry.path().string());
    }
    return logs;
}

void convertGroup(std::vector<std::string> files, LogTextConversion& conversion, LogBatchReport& report)
{
    std::sort(files.begin(), files.end(), ConvertsBefore);
    // Starts blank for each group, so no header id is carried from one folder to the next.
    LogTextConversion::HeaderId lastHeaderId{};
    for (const auto& file : files) {
        const std::string output = fs::path(file).replace_extension(".txt").string();
        if (conversion.ConvertFile(file, output, lastHeaderId))
            ++report.converted;
        else
            ++report.invalid;
    }
}

void prepare(const CMonitorCommandLineInfo& commandLine, const std::string& profile, LogTextConversion& conversion)
{
    std::string idDescriptions = commandLine.idDescriptionFile;
    // The command line wins over the profile, and only the profile's value is cut to kPathLimit
    // characters.
    if (idDescriptions.empty())
        idDescriptions = win::GetPrivateProfileString("settings", "id2description", "", profile).substr(0, kPathLimit);
    conversion.LoadIdDescriptions(idDescriptions);
    std::string plugin = commandLine.pluginName;
    if (plugin.empty())
        plugin = win::GetPrivateProfileString("Hexmir Profile", "Plugin", "", profile);
    if (!plugin.empty())
        conversion.LoadPlugin(plugin, profile);
}

void describe(LogBatchReport& report)
{
    if (report.found == 0) {
        report.text = "Option --convert\n\nNo files found.";
        report.icon = win::MB_ICONWARNING;
    } else if (report.invalid == 0) {
        report.text = std::to_string(report.converted) + " file(s) converted.";
    } else {
        report.text = std::to_string(report.converted) + " file(s) converted.\n" + std::to_string(report.invalid) +
                      " invalid file(s) skipped!";
        report.icon = win::MB_ICONWARNING;
    }
}

}  // namespace

// Compares by pre-trigger mark, then by name without the mark, then by extension.
// "b-pretrig.qrmlog" therefore comes before "a.qrmlog". Files of equal name and extension in
// different folders count as equal, and std::sort leaves their order open.
bool ConvertsBefore(const std::string& a, const std::string& b)
{
    const fs::path pathA(a), pathB(b);
    const std::string nameA = pathA.stem().string(), nameB = pathB.stem().string();
    const bool preA = nameA.find(kPreTrigger) != std::string::npos;
    const bool preB = nameB.find(kPreTrigger) != std::string::npos;
    if (preA != preB)
        return preA;
    const std::string plainA = withoutPreTrigger(nameA), plainB = withoutPreTrigger(nameB);
    if (plainA != plainB)
        return plainA < plainB;
    return pathA.extension().string() < pathB.extension().string();
}

LogBatchReport ConvertLogFiles(const CMonitorCommandLineInfo& commandLine, const std::string& profile, bool lin,
                               LogTextConversion& conversion)
{
    LogBatchReport report;
    prepare(commandLine, profile, conversion);
    std::vector<std::string> singles;
    for (const auto& name : commandLine.convertFiles) {
        for (const auto& entry : matches(name)) {
            // Counts matches before the filters below, and a folder as one. A pattern that hits
            // just a .txt file thus reports 0 files converted, not "No files found."
            ++report.found;
            const fs::path path(entry);
            if (path.filename() == "." || path.filename() == "..")
                continue;
            std::error_code error;
            // Text files are passed over because the output name is the input name with .txt, so
            // converting one would write over its own input.
            if (fs::is_directory(path, error))
                convertGroup(logsInFolder(path, lin), conversion, report);
            else if (!QString::fromStdString(entry).endsWith(".txt", Qt::CaseInsensitive))
                singles.push_back(entry);
        }
    }
    convertGroup(singles, conversion, report);
    describe(report);
    return report;
}
