#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The monitor's command line. Options are typed with two dashes; the
// framework part of the parser removes one, and the rest ("-start") is
// compared without regard to case. Messages about the command line are
// shown as message boxes without a parent, captioned with the program
// name.
class CMonitorCommandLineInfo {
public:
    // Called once per message; the default shows a message box.
    using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;

    CMonitorCommandLineInfo();

    // Parses argv[1..argc-1]; argv[0] gives the caption of the messages.
    // A parameter starting with '-' is a flag (without that dash). A leading
    // '/' is no flag prefix here: it starts an absolute path.
    void ParseCommandLine(int argc, const char* const* argv);
    void ParseParam(const char* param, bool isFlag, bool isLast);
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }

    bool firstParameter = true;
    bool lin = false;
    bool start = false;
    bool log = false;
    bool trigger = false;
    bool geometryComplete = false;
    std::array<std::int32_t, 4> geometry{};  // top, left, height, width
    std::int32_t sortColumn = -1;  // consumed once by the log-file viewer, then -1
    bool timePeriodRun = false;
    std::int32_t priority = -1;
    bool convertHasFiles = false;
    std::string lastConvertFile;
    std::vector<std::string> convertFiles;
    std::string idDescriptionFile;
    std::string pluginName;
    std::vector<std::string> queuedFiles;  // also files dropped on the main window
    bool dbconvert = false;
    std::array<std::string, 2> dbconvertFiles;
    bool remote = false;
    std::int32_t port = 0;
    std::string interfaceAddress;  // the remote server's listen address

    // The profile file named on the command line (the first one given).
    std::string fileName;

    // The program file name without folder and extension.
    const std::string& programName() const { return programName_; }

private:
    void parseFlag(const std::string& option);
    void parsePlain(const std::string& param);
    void classifyFile(const std::string& param);
    void parseBaseParam(const std::string& param, bool isFlag);
    bool anyCollectionActive() const;
    void clearCollectionStates();
    void clearSingleValueStates();
    void message(const std::string& text) const;

    bool convertCollecting_ = false;
    bool idDescriptionWaiting_ = false;
    bool priorityWaiting_ = false;
    bool sortColumnWaiting_ = false;
    bool pluginWaiting_ = false;
    bool portWaiting_ = false;
    bool interfaceWaiting_ = false;
    std::int32_t geometryOutstanding_ = 0;
    std::int32_t dbconvertCount_ = 0;
    bool passToBase_ = true;

    std::string programName_ = "Lumora";
    MessageSink messageSink_;
};

// The one command line of the process, parsed at start-up.
CMonitorCommandLineInfo& TheCommandLine();

// The program name of a path: its last component without the extension.
std::string ProgramNameOf(const std::string& path);
