#pragma once

#include <cstdint>
#include <string>

// The monitor's remote command language: a line in, an answer line out.
namespace remote {

// The numbered commands the main window executes.
enum CommandCode : int {
    kTest = 0,
    kStatus = 1,
    kStop = 2,
    kStart = 3,
    kLoggingStart = 4,
    kTriggerStart = 5,
    kSetLogFileName = 6,
    kProfileLoad = 7,
    kApplicationExit = 8,
};

// What the main window answers; ResultText gives the answer text.
enum Result : int {
    kOk = 0,
    kError = 1,
    kWrongState = 2,
    kWrongParameter = 3,
    kIdle = 4,
    kPaused = 5,
    kRunning = 6,
    kLogging = 7,
    kTriggerWaiting = 8,
    kTriggered = 9,
    kTriggerEnding = 10,
};
const char* ResultText(int result);

// Where the interpreter sends its numbered commands.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Executes the command and waits for it; remoteError receives the
    // reason the last failed start left.
    virtual int Send(int code, const std::string& text, std::string& remoteError) = 0;
    // Hands the command over without waiting (the exit).
    virtual void Post(int code) = 0;
};

// What lives across lines: the reply mode and the version "info" reports.
struct Session {
    bool replyOn = true;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// The answer to one line; empty when nothing is to be sent. Called for one
// line at a time.
std::string ExecuteRemoteCommandLine(CommandTarget& target, Session& session, const std::string& line);

}  // namespace remote
