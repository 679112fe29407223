/*
 * Turns the program's arguments into the fields of one CMonitorCommandLineInfo. ParseCommandLine
 * strips one leading dash and hands each argument to ParseParam, which sends it to parseFlag or
 * parsePlain. Options that take values only set a waiting state, and the plain arguments after
 * them are stored according to that state. A plain argument that nothing waits for is classified
 * as a file by its ending. What remains goes on to parseBaseParam, which keeps the profile name.
 */
#include "shell/command_line.h"

#include "win/messagebox.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               // The cast to unsigned char is needed because tolower is undefined for negative
               // values, which a char above 127 may have.
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

bool endsWithIgnoringCase(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && equalsIgnoringCase(text.substr(text.size() - ending.size()), ending.c_str());
}

// atoi without its undefined overflow: the value wraps at 32 bits.
std::int32_t leadingInteger(const std::string& text)
{
    // Text without leading digits gives 0, and 4294967297 wraps to 1.
    return std::int32_t(std::uint32_t(std::strtoll(text.c_str(), nullptr, 10)));
}

enum class FileKind { CanQueued, LinQueued, Text, CanProfile, LinProfile, Other };

// Goes by the ending alone, in any case, and does not look at the file: "A.QRMLOG" is CanQueued
// even if no such file exists.
FileKind kindOf(const std::string& param)
{
    for (const char* ending : {".qrmlog", ".qrmsl"})
        if (endsWithIgnoringCase(param, ending))
            return FileKind::CanQueued;
    for (const char* ending : {".linlog", ".linsl"})
        if (endsWithIgnoringCase(param, ending))
            return FileKind::LinQueued;
    if (endsWithIgnoringCase(param, ".txt"))
        return FileKind::Text;
    if (endsWithIgnoringCase(param, ".qrmini"))
        return FileKind::CanProfile;
    if (endsWithIgnoringCase(param, ".linini"))
        return FileKind::LinProfile;
    return FileKind::Other;
}

}  // namespace

std::string ProgramNameOf(const std::string& path)
{
    // Drops the folder and the last extension: "/opt/bin/lumora.bin" gives "lumora".
    return std::filesystem::path(path).stem().string();
}

CMonitorCommandLineInfo& TheCommandLine()
{
    // Built on the first call and shared by all callers afterwards.
    static CMonitorCommandLineInfo commandLine;
    return commandLine;
}

CMonitorCommandLineInfo::CMonitorCommandLineInfo()
    : messageSink_([](const std::string& caption, const std::string& text) {
          win::MessageBox(nullptr, QString::fromStdString(text), QString::fromStdString(caption),
                          win::MB_OK | win::MB_ICONWARNING);
      })
{ }

void CMonitorCommandLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
    if (argc > 0 && argv[0])
        programName_ = ProgramNameOf(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char* param = argv[i];
        // Only one dash is removed, so "--start" reaches parseFlag as "-start"; that is why the
        // names compared there begin with a dash.
        const bool isFlag = param[0] == '-';
        ParseParam(isFlag ? param + 1 : param, isFlag, i + 1 == argc);
    }
}

void CMonitorCommandLineInfo::ParseParam(const char* param, bool isFlag, bool isLast)
{
    (void)isLast;
    // Set anew for each argument. parseFlag and parsePlain clear it and set it again only for what
    // the base step should see.
    passToBase_ = true;
    const std::string text(param);
    if (isFlag)
        parseFlag(text);
    else
        parsePlain(text);
    if (passToBase_)
        parseBaseParam(text, isFlag);
    // Cleared after the first argument of either kind, so a file name before "--lin" also makes
    // that option late.
    firstParameter = false;
}

void CMonitorCommandLineInfo::parseFlag(const std::string& option)
{
    // A new option ends a collection still open. With "--geometry 10 20 --start" two values are
    // outstanding; they are dropped and geometryComplete is false, so the two values given do not
    // count as a position.
    if (anyCollectionActive()) {
        clearCollectionStates();
        geometryComplete = false;
        dbconvert = false;
        priorityWaiting_ = false;
    }
    passToBase_ = false;
    if (equalsIgnoringCase(option, "-lin")) {
        // Takes effect even when late, but the files before it have already been judged by the CAN
        // endings, hence the message.
        lin = true;
        if (!firstParameter)
            message("\"--lin\" must be at the first place of the command line options!");
    } else if (equalsIgnoringCase(option, "-start")) {
        start = true;
    } else if (equalsIgnoringCase(option, "-log")) {
        log = true;
    } else if (equalsIgnoringCase(option, "-trigger")) {
        trigger = true;
    } else if (equalsIgnoringCase(option, "-remote")) {
        remote = true;
    } else if (equalsIgnoringCase(option, "-port")) {
        portWaiting_ = true;
    } else if (equalsIgnoringCase(option, "-interface")) {
        interfaceWaiting_ = true;
    } else if (equalsIgnoringCase(option, "-convert")) {
        convertCollecting_ = true;
    } else if (equalsIgnoringCase(option, "-dbconvert")) {
        dbconvert = true;
        // Restarts the count, so a repeated option fills the pair of names from the first slot
        // again.
        dbconvertCount_ = 0;
    } else if (equalsIgnoringCase(option, "-id2description")) {
        idDescriptionWaiting_ = true;
    } else if (equalsIgnoringCase(option, "-geometry")) {
        geometryOutstanding_ = 4;
    } else if (equalsIgnoringCase(option, "-prio")) {
        priorityWaiting_ = true;
        // An option given without a number thus leaves priority 0.
        priority = 0;
    } else if (equalsIgnoringCase(option, "-sortcol")) {
        sortColumnWaiting_ = true;
    } else if (equalsIgnoringCase(option, "-plugin")) {
        pluginWaiting_ = true;
    } else if (equalsIgnoringCase(option, "-jxtimeperiod")) {
        timePeriodRun = true;
    } else {
        // Puts back the dash that ParseCommandLine removed: "--foo" arrives as "-foo" and is shown
        // as "--foo".
        message("Unknown command line option -" + option);
        passToBase_ = true;
    }
}

void CMonitorCommandLineInfo::parsePlain(const std::string& param)
{
    passToBase_ = false;
    // The order of these tests decides who gets the argument. File collection comes first and
    // lasts until the next option; dbconvert comes last, so an option waiting for a value is
    // served before it.
    if (convertCollecting_) {
        convertHasFiles = true;
        lastConvertFile = param;
        convertFiles.push_back(param);
    } else if (idDescriptionWaiting_) {
        idDescriptionFile = param;
    } else if (pluginWaiting_) {
        pluginName = param;
    } else if (geometryOutstanding_ > 0) {
        // Counts down before storing, so the four values land in order: 4 becomes 3 and gives
        // index 0, and the last one, 1 becoming 0, gives index 3.
        --geometryOutstanding_;
        // The values count from 1: the first one given is value 1 (top).
        geometry[size_t(3 - geometryOutstanding_)] = leadingInteger(param);
        if (geometryOutstanding_ == 0)
            geometryComplete = true;
    } else if (priorityWaiting_) {
        priority = leadingInteger(param);
    } else if (portWaiting_) {
        port = leadingInteger(param);
    } else if (interfaceWaiting_) {
        interfaceAddress = param;
    } else if (sortColumnWaiting_) {
        sortColumn = leadingInteger(param);
    } else if (dbconvert) {
        // A third name and later ones are dropped without a message.
        if (dbconvertCount_ < 2)
            dbconvertFiles[size_t(dbconvertCount_++)] = param;
    } else {
        classifyFile(param);
    }
    // A single-value option takes one argument only. The geometry count and the file collection
    // are left alone, since they span several arguments.
    clearSingleValueStates();
}

void CMonitorCommandLineInfo::classifyFile(const std::string& param)
{
    const FileKind kind = kindOf(param);
    // Text files are queued in both modes; log and send list files only in their own mode, so a
    // ".linlog" without "--lin" ends in the message below.
    const bool queued = kind == FileKind::Text || kind == (lin ? FileKind::LinQueued : FileKind::CanQueued);
    const bool profile = kind == (lin ? FileKind::LinProfile : FileKind::CanProfile);
    if (queued)
        queuedFiles.push_back(param);
    else if (profile)
        passToBase_ = true;
    else
        message("File on command line ignored:\n\n" + param);
}

// What the framework's own parser does with what this class leaves to it:
// it keeps the first file name and ignores flags it does not know.
void CMonitorCommandLineInfo::parseBaseParam(const std::string& param, bool isFlag)
{
    if (isFlag)
        return;
    if (fileName.empty())
        fileName = param;
    else
        message("More than one profile file name (.qrmini / .linini) given on command line.");
}

bool CMonitorCommandLineInfo::anyCollectionActive() const
{
    return convertCollecting_ || idDescriptionWaiting_ || sortColumnWaiting_ || pluginWaiting_ || portWaiting_ ||
           interfaceWaiting_ || geometryOutstanding_ != 0;
}

void CMonitorCommandLineInfo::clearCollectionStates()
{
    convertCollecting_ = false;
    clearSingleValueStates();
    geometryOutstanding_ = 0;
}

void CMonitorCommandLineInfo::clearSingleValueStates()
{
    idDescriptionWaiting_ = false;
    priorityWaiting_ = false;
    sortColumnWaiting_ = false;
    pluginWaiting_ = false;
    portWaiting_ = false;
    interfaceWaiting_ = false;
}

void CMonitorCommandLineInfo::message(const std::string& text) const
{
    // An empty sink is allowed and silences the messages.
    if (messageSink_)
        messageSink_(programName_, text);
}
