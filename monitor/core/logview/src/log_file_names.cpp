/*
 * Splits log paths into their parts, filters a list of names down to the files that can be opened
 * in CAN or LIN mode, and sorts them for loading. Names are judged by their ending alone; no file
 * is opened.
 */
#include "logview/log_file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace logview {

namespace {

constexpr const char* kPreTriggerMark = "-pretrig";

bool endsWithNoCase(const std::string& text, const char* ending)
{
    const std::string tail(ending);
    if (text.size() < tail.size())
        return false;
    return std::equal(
        tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
            // tolower is undefined for negative values, which a plain char may hold, hence the
            // casts.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

bool accepted(const std::string& name, bool linMode)
{
    return endsWithNoCase(name, linMode ? ".linlog" : ".qrmlog") ||
           endsWithNoCase(name, linMode ? ".linsl" : ".qrmsl") || endsWithNoCase(name, ".txt");
}

}  // namespace

// "logs/run-pretrig.qrmlog" gives folder "logs/", name "run-pretrig" and baseName "run".
LogFileName::LogFileName(const std::string& fullPath) : path(fullPath)
{
    const std::filesystem::path p(fullPath);
    name = p.stem().string();
    extension = p.extension().string();
    folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    preTrigger = name.find(kPreTriggerMark) != std::string::npos;
    baseName = name;
    for (std::size_t at; (at = baseName.find(kPreTriggerMark)) != std::string::npos;)
        baseName.erase(at, std::char_traits<char>::length(kPreTriggerMark));
}

bool LogNameLess(const LogFileName& a, const LogFileName& b)
{
    if (a.baseName != b.baseName)
        return a.name < b.name;
    // By name alone "run" would sort before "run-pretrig"; this test puts the pre-trigger file
    // first.
    if (a.preTrigger != b.preTrigger)
        return a.preTrigger;
    return a.extension < b.extension;
}

CollectedFiles CollectLogFiles(const std::vector<std::string>& names, bool linMode, bool checkOnly)
{
    CollectedFiles collected;
    std::vector<LogFileName> files;
    for (const std::string& name : names) {
        std::error_code error;
        const auto status = std::filesystem::status(name, error);
        if (error || !std::filesystem::exists(status))
            continue;
        // Tested before the extension, so a folder named "old.txt" counts as a folder.
        if (std::filesystem::is_directory(status)) {
            collected.folder = true;
            continue;
        }
        if (!accepted(name, linMode)) {
            collected.otherFiles = true;
            continue;
        }
        if (!checkOnly)
            files.emplace_back(name);
    }
    // Files that compare equal keep the order given, and a name given twice stays in twice.
    std::stable_sort(files.begin(), files.end(), LogNameLess);
    for (const LogFileName& file : files)
        collected.files.push_back(file.path);
    return collected;
}

std::string BookmarkPathOfLog(const std::string& logPath)
{
    const LogFileName file(logPath);
    if (file.folder.empty() || file.name.empty())
        return {};
    // Uses name and not baseName, so a pre-trigger log has a bookmark file of its own.
    return file.folder + file.name + ".qrmbm";
}

}  // namespace logview
