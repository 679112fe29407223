/*
 * Matches a line against the command words and sends the numbered ones to the target, whose result
 * code ResultText turns into the answer. A second chain handles the words that answer with a text
 * of their own and prepares the unknown-command answer as the fallback, which a result code then
 * replaces. The session's reply mode decides last whether the answer is sent.
 */
#include "remote/remote_commands.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <optional>

namespace remote {

namespace {

constexpr const char* kHelp = "0:OK:profile_load <path>, logging_set_filename <path>, logging_start, logging_stop, "
                              "trigger_start, trigger_stop, application_exit, reply_on, reply_off, start, stop, "
                              "status, info, help";

// Whole words match in either case, whereas beginsWith compares the case exactly.
bool is(const std::string& line, const char* word)
{
    return strcasecmp(line.c_str(), word) == 0;
}

bool beginsWith(const std::string& line, const std::string& word)
{
    return line.compare(0, word.size(), word) == 0;
}

}  // namespace

const char* ResultText(int result)
{
    // Indexed by Result, so the order must follow the enum: kWrongParameter is 3 and gives the
    // "-5" text.
    static constexpr std::array<const char*, 11> kTexts = {
        "0:OK",
        "-1:ERROR",
        "-3:ERROR_WRONG_STATE",
        "-5:ERROR_WRONG_PARAMETER",
        "0:OK:IDLE",
        "0:OK:BUSY:PAUSED",
        "0:OK:BUSY:RUN",
        "0:OK:BUSY:LOG",
        "0:OK:BUSY:TRIG:WAIT",
        "0:OK:BUSY:TRIG:TRIGGERED",
        "0:OK:BUSY:TRIG:ENDING",
    };
    return result >= 0 && result < int(kTexts.size()) ? kTexts[std::size_t(result)] : nullptr;
}

std::string ExecuteRemoteCommandLine(CommandTarget& target, Session& session, const std::string& line)
{
    std::optional<int> code;
    std::string remoteError;
    const bool status = is(line, "status");
    const bool start = is(line, "start") || is(line, "logging_start") || is(line, "trigger_start");
    // The argument follows the word and one separator of any kind.
    const auto withArgument = [&](const std::string& word, int command) {
        // "profile_load a" sends "a", the text from position 13. With nothing after the separator
        // the answer is kWrongParameter and the target is not called.
        code = line.size() > word.size() + 1 ? target.Send(command, line.substr(word.size() + 1), remoteError)
                                             : int(kWrongParameter);
    };

    if (status)
        code = target.Send(kStatus, "", remoteError);
    else if (is(line, "start"))
        code = target.Send(kStart, "", remoteError);
    else if (is(line, "stop") || is(line, "logging_stop") || is(line, "trigger_stop"))
        code = target.Send(kStop, "", remoteError);
    else if (is(line, "logging_start"))
        code = target.Send(kLoggingStart, "", remoteError);
    else if (is(line, "trigger_start"))
        code = target.Send(kTriggerStart, "", remoteError);
    else if (beginsWith(line, "logging_set_filename"))
        withArgument("logging_set_filename", kSetLogFileName);
    else if (beginsWith(line, "profile_load"))
        withArgument("profile_load", kProfileLoad);
    else if (is(line, "application_exit")) {
        target.Post(kApplicationExit);
        code = kOk;
    } else if (is(line, "reply_on")) {
        session.replyOn = true;
        code = kOk;
    } else if (is(line, "reply_off")) {
        session.replyOn = false;
        code = kOk;
    }

    std::string answer;
    if (is(line, "help"))
        return kHelp;
    if (is(line, "test")) {
        code = target.Send(kTest, "", remoteError);
    } else if (beginsWith(line, "echo")) {
        // Skips the four letters and one separator: "echo hi" answers "hi".
        answer = line.size() > 5 ? line.substr(5) : std::string();
    } else if (is(line, "info")) {
        char text[48];
        // The minor number has at least two digits, so 8 and 5 give "8.05".
        std::snprintf(text, sizeof text, "0:OK:Lumora=%u.%02u", session.major, session.minor);
        answer = text;
    } else {
        // Commands handled by the first chain pass here too; their code overwrites this text
        // below.
        answer = "-3:ERROR_UNKNOWN_COMMAND:" + line;
    }

    // "reply_off" silences its own answer as well, since the mode has already changed; "status" is
    // still answered.
    if (!session.replyOn && !status)
        return {};
    if (code && ResultText(*code))
        answer = ResultText(*code);
    // A failed start carries its reason, as in "-3:ERROR_WRONG_STATE:reason".
    if (start && code && *code != kOk)
        answer += ":" + remoteError;
    return answer;
}

}  // namespace remote
