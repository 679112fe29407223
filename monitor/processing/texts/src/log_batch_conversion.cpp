/*
 * Converts a set of log files to text in one run and sums up the outcome. Each given name is
 * expanded as a wildcard pattern; a matching folder is converted at once as a group of its own,
 * while single files are collected and converted together at the end. Every group is sorted before
 * its files are converted one after another. Counts, failures and created text files gather in one
 * result, from which the closing message and the exit code are derived.
 */
#include "processing/log_batch_conversion.h"

#include <glob.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "processing/text_format.h"
#include "processing/text_helpers.h"

namespace processing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPreTriggerMark = "-pretrig";

// A pattern without a match makes glob return an error code, which ends here as an empty list.
std::vector<std::string> matches(const std::string& pattern)
{
    std::vector<std::string> paths;
    // Zeroed so that globfree also has a defined structure to work on when glob fails.
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            paths.emplace_back(found.gl_pathv[i]);
    globfree(&found);
    return paths;
}

std::string withoutPreTriggerMark(std::string name)
{
    // Repeats until no mark is left, so a name that contains it twice is cleaned completely.
    for (std::size_t at = name.find(kPreTriggerMark); at != std::string::npos; at = name.find(kPreTriggerMark))
        name.erase(at, std::char_traits<char>::length(kPreTriggerMark));
    return name;
}

// Pre-trigger files first; then by name; then by extension.
bool convertsBefore(const std::string& a, const std::string& b)
{
    const bool preA = a.find(kPreTriggerMark) != std::string::npos;
    const bool preB = b.find(kPreTriggerMark) != std::string::npos;
    // Decides only if exactly one of the two is a pre-trigger file; otherwise the names are
    // compared.
    if (preA != preB)
        return preA;
    std::string folderA, nameA, extensionA, folderB, nameB, extensionB;
    SplitPath(a, &folderA, &nameA, &extensionA);
    SplitPath(b, &folderB, &nameB, &extensionB);
    if (withoutPreTriggerMark(folderA + nameA) != withoutPreTriggerMark(folderB + nameB))
        return folderA + nameA < folderB + nameB;
    return extensionA < extensionB;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The length check must come first, as the subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> logsOfFolder(const std::string& folder, bool linMode)
{
    std::vector<std::string> logs;
    std::error_code error;
    const std::string extension = linMode ? ".linlog" : ".qrmlog";
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. Subfolders are not searched, and the extension must match exactly, including
    // case.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && entry.path().extension() == extension)
            logs.push_back(entry.path().string());
    return logs;
}

// Takes the list by value because it is sorted in place.
void convertGroup(std::vector<std::string> files, const BatchConvertOptions& batch, BatchConvertResult& result)
{
    std::sort(files.begin(), files.end(), convertsBefore);
    // Shared by all conversions of the group through the options pointer, so what one file leaves
    // here is seen by the next. A new group starts with zeros.
    std::array<std::uint8_t, 16> lastGuid{};
    LogToTextOptions options;
    options.idMap = batch.idMap;
    options.plugin = batch.plugin;
    options.pluginContextIndex = LUMORA_CONTEXT_INDEX_CONVERSION;
    options.lastGuid = &lastGuid;
    options.silent = true;
    options.time = batch.time;
    options.statistics = batch.statistics;
    options.linMode = batch.linMode;
    options.runningVersion = batch.runningVersion;
    for (const std::string& file : files) {
        const LogToTextResult converted = ConvertLogToText(file, TextPathOfLog(file), options);
        if (converted.converted) {
            ++result.converted;
            result.textFiles.push_back(converted.destination);
        } else {
            // An unreadable or invalid file is recorded with its message and the loop goes on with
            // the next one.
            ++result.invalid;
            result.failures.push_back({file, converted.message});
        }
    }
}

void composeReport(BatchConvertResult& result)
{
    // Three converted files and one invalid file give a two-line message, a warning and exit code
    // 1. A folder without logs counts as found, so it reports 0 converted files without a warning.
    if (result.found == 0) {
        result.message = "Option --convert\n\nNo files found.";
        result.warning = true;
    } else if (result.invalid == 0) {
        result.message = formatText("%d file(s) converted.", result.converted);
    } else {
        result.message =
            formatText("%d file(s) converted.\n%d invalid file(s) skipped!", result.converted, result.invalid);
        result.warning = true;
    }
    result.exitCode = result.warning ? 1 : 0;
}

}  // namespace

BatchConvertResult ConvertLogFilesToText(const std::vector<std::string>& names, const BatchConvertOptions& options)
{
    BatchConvertResult result;
    std::vector<std::string> singles;
    for (const std::string& name : names) {
        for (const std::string& path : matches(name)) {
            // Counts pattern matches, including folders and skipped text files, and not the logs
            // inside a folder.
            ++result.found;
            const std::string base = fs::path(path).filename().string();
            // A pattern such as ".*" also matches these two entries, which would pull in the
            // current and the parent folder.
            if (base == "." || base == "..")
                continue;
            std::error_code error;
            if (fs::is_directory(path, error))
                convertGroup(logsOfFolder(path, options.linMode), options, result);
            else if (!endsWith(path, ".txt"))
                singles.push_back(path);
        }
    }
    // Runs after all names are expanded, so single files from different patterns are sorted as one
    // group.
    convertGroup(singles, options, result);
    composeReport(result);
    return result;
}

}  // namespace processing
