/*
 * Turns a configured log path into the names of the files a run uses and finds out which of them
 * are already on disk. The path is split once into folder, base name and extension; plain and
 * series names are then put together from those parts, and a folder scan matches directory entries
 * against them. Checks for an existing series and the search for the next serial share that scan,
 * while unsplit files are looked up directly. Nothing is kept between calls, so each answer
 * reflects the folder at that moment.
 */
#include "log_file_names.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "processing/log_writer.h"
#include "processing/text_format.h"

namespace processing {

namespace {

constexpr const char* kPreTriggerSuffix = "-pretrig";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Calls visit with the names in the folder that begin with base + "-" and
// end with the extension, with at least one character between.
template <typename Visit>
void forEachSeriesName(const LogPathParts& parts, Visit visit)
{
    const std::string prefix = parts.baseName + "-";
    std::error_code error;
    const std::filesystem::path folder = parts.folder.empty() ? "." : parts.folder;
    // The error_code forms keep a missing or unreadable folder from throwing; the scan then ends
    // early and visits no further names.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() + parts.extension.size() && startsWith(name, prefix) &&
            endsWith(name, parts.extension))
            visit(name);
    }
}

// The serial between prefix and extension, when that text is longer than
// four characters and a number.
std::optional<std::uint32_t> serialOf(const std::string& name, const std::string& prefix, const std::string& extension)
{
    // The length test keeps the unsigned subtraction below from wrapping when prefix and extension
    // overlap in a short name.
    if (!startsWith(name, prefix) || name.size() < prefix.size() + extension.size())
        return std::nullopt;
    // With prefix "log-", the name "log-00012.qrmlog" leaves "00012" and gives 12. Under the same
    // prefix "log-pretrig-00012.qrmlog" leaves "pretrig-00012", which is refused as not a number.
    const std::string text = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (text.size() <= 4)
        return std::nullopt;
    std::uint32_t serial = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
    // Parsing stops at the first non-digit, so the end must be reached as well; "00012a" is
    // refused, and so is a number beyond 32 bits.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return serial;
}

}  // namespace

LogPathParts splitLogPath(const std::string& path, bool linMode)
{
    LogPathParts parts;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Only the last dot counts: "a.b.log" gives the base "a.b" and the extension ".log".
    const std::size_t dot = name.rfind('.');
    parts.baseName = dot == std::string::npos ? name : name.substr(0, dot);
    parts.extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (parts.extension.empty())
        parts.extension = linMode ? ".linlog" : ".qrmlog";
    return parts;
}

std::string logDatePrefix(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S-", &local);
    return text;
}

std::string logFileName(const LogPathParts& parts, bool preTrigger)
{
    return parts.folder + parts.baseName + (preTrigger ? kPreTriggerSuffix : "") + parts.extension;
}

// The serial is padded to five digits but not cut, so 7 becomes "00007" and 100000 keeps its six
// digits. serialOf accepts both lengths.
std::string logSeriesFileName(const LogPathParts& parts, bool preTrigger, std::uint32_t serial)
{
    return parts.folder + parts.baseName + (preTrigger ? "-pretrig-" : "-") +
           formatText("%05u", static_cast<unsigned>(serial)) + parts.extension;
}

bool logSeriesExists(const LogPathParts& parts)
{
    bool found = false;
    forEachSeriesName(parts, [&](const std::string&) { found = true; });
    return found;
}

std::uint32_t nextLogSeriesSerial(const LogPathParts& parts)
{
    std::optional<std::uint32_t> highest;
    const std::string mainPrefix = parts.baseName + "-";
    const std::string preTriggerPrefix = parts.baseName + kPreTriggerSuffix + "-";
    forEachSeriesName(parts, [&](const std::string& name) {
        // Each name is tried with both prefixes, because pre-trigger names also begin with the
        // main prefix and pass the scan. With main files up to 00007 and pre-trigger files up to
        // 00009 the result is 10.
        for (const std::string* prefix : {&mainPrefix, &preTriggerPrefix})
            if (const auto serial = serialOf(name, *prefix, parts.extension))
                highest = std::max(highest.value_or(0), *serial);
    });
    return highest ? *highest + 1 : 0;
}

bool LogFileExists(const std::string& path, bool series, bool linMode)
{
    const LogPathParts parts = splitLogPath(path, linMode);
    if (series)
        return logSeriesExists(parts);
    std::error_code error;
    // Either file is enough for a yes. A lookup that fails counts as an absent file.
    for (bool preTrigger : {false, true})
        if (std::filesystem::exists(logFileName(parts, preTrigger), error))
            return true;
    return false;
}

}  // namespace processing
