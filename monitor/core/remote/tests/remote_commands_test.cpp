// The command language: lines in, answers out, against a recorded window.
#include "remote/line_splitter.h"
#include "remote/remote_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace remote;

// Keeps what the command language hands over, in call order, and answers Send from a table, so a
// test can check both the codes a line led to and the answer made from the result.
struct RecordingTarget final : CommandTarget {
    int Send(int code, const std::string& text, std::string& remoteError) override
    {
        sent.push_back({code, text});
        remoteError = reason;
        return results[code];
    }
    void Post(int code) override { posted.push_back(code); }

    struct Call {
        int code;
        std::string text;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> sent;
    std::vector<int> posted;
    // Indexed by the command code, so codes given to Send must lie in 0 to 8. The kIdle at index 1
    // is what makes "status" answer IDLE. Post does not use the table.
    int results[9] = {kOk, kIdle, kOk, kOk, kOk, kOk, kOk, kOk, kOk};
    std::string reason;
};

TEST(RemoteCommands, AnswersWithReplyModeOn)
{
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"status", "0:OK:IDLE"},
        {"STATUS", "0:OK:IDLE"},
        {"start", "0:OK"},
        {"Stop", "0:OK"},
        {"logging_stop", "0:OK"},
        {"trigger_stop", "0:OK"},
        {"test", "0:OK"},
        {"echo x y", "x y"},
        {"echo", ""},
        {"Echo x", "-3:ERROR_UNKNOWN_COMMAND:Echo x"},
        {"info", "0:OK:Lumora=8.23"},
        {"logging_set_filename", "-5:ERROR_WRONG_PARAMETER"},
        {"logging_set_filename ", "-5:ERROR_WRONG_PARAMETER"},
        {"logging_set_filename /tmp/a b.qrmlog", "0:OK"},
        {"profile_load", "-5:ERROR_WRONG_PARAMETER"},
        {"LOGGING_SET_FILENAME /x", "-3:ERROR_UNKNOWN_COMMAND:LOGGING_SET_FILENAME /x"},
        {"application_exit", "0:OK"},
        {"frobnicate", "-3:ERROR_UNKNOWN_COMMAND:frobnicate"},
        {"reply_on", "0:OK"},
    };
    for (const auto& item : cases) {
        // A new target and session for each row keep one line's effect, such as that of reply_on,
        // out of the next. The 8 and 23 of the session return in the info answer as "8.23".
        RecordingTarget target;
        Session session{true, 8, 23};
        EXPECT_EQ(ExecuteRemoteCommandLine(target, session, item.line), item.answer) << item.line;
    }
}

TEST(RemoteCommands, SendsCodesWithTheirArguments)
{
    RecordingTarget target;
    Session session;
    ExecuteRemoteCommandLine(target, session, "logging_set_filename /tmp/a b.qrmlog");
    // A tab parts command and argument as a blank does, while the blank inside "/tmp/a b.qrmlog"
    // above stays part of the path.
    ExecuteRemoteCommandLine(target, session, "profile_load\t/p/x.qrmini");
    ExecuteRemoteCommandLine(target, session, "trigger_start");
    ExecuteRemoteCommandLine(target, session, "application_exit");
    const std::vector<RecordingTarget::Call> expected = {
        {kSetLogFileName, "/tmp/a b.qrmlog"}, {kProfileLoad, "/p/x.qrmini"}, {kTriggerStart, ""}};
    EXPECT_EQ(target.sent, expected);
    // The exit goes through Post instead of Send, which is why four lines leave only three entries
    // in sent.
    EXPECT_EQ(target.posted, std::vector<int>{kApplicationExit});
}

TEST(RemoteCommands, FailedStartsCarryTheirReason)
{
    RecordingTarget target;
    Session session;
    target.reason = "CAN net open failure";
    target.results[kStart] = kError;
    target.results[kLoggingStart] = kWrongState;
    target.results[kTriggerStart] = kError;
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "start"), "-1:ERROR:CAN net open failure");
    // An unknown command is answered with -3 too, so only the word after the number tells the two
    // failures apart.
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "logging_start"), "-3:ERROR_WRONG_STATE:CAN net open failure");
    target.reason.clear();
    // With an empty reason the colon after ERROR remains. The profile_load answer below lacks it,
    // which separates failures that carry a reason from those that do not.
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "trigger_start"), "-1:ERROR:");
    // Other failures carry no reason.
    target.results[kProfileLoad] = kError;
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "profile_load /x"), "-1:ERROR");
}

TEST(RemoteCommands, ReplyModeOffAnswersOnlyStatusAndHelp)
{
    RecordingTarget target;
    Session session;
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "reply_off"), "");
    EXPECT_FALSE(session.replyOn);
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "start"), "");
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "frobnicate"), "");
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "echo x"), "");
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "status"), "0:OK:IDLE");
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "HELP").substr(0, 32), "0:OK:profile_load <path>, loggin");
    // The two calls are start and status: start ran although its answer was held back, and the
    // other lines never reached the target.
    EXPECT_EQ(target.sent.size(), 2u);
    // The mode changes before the answer is made, so reply_on is answered and reply_off above is
    // not.
    EXPECT_EQ(ExecuteRemoteCommandLine(target, session, "reply_on"), "0:OK");
}

TEST(LineSplitter, LineEndsAcrossSegments)
{
    LineSplitter splitter;
    // Takes lines until none is complete, so each check sees just the lines finished since the one
    // before it. Text without a line end stays pending in the splitter.
    const auto all = [&] {
        std::vector<std::string> lines;
        while (auto line = splitter.Next())
            lines.push_back(*line);
        return lines;
    };
    const std::string first = "a\r\nb\n\nc";
    splitter.Append(first.data(), first.size());
    EXPECT_EQ(all(), (std::vector<std::string>{"a", "b"}));
    splitter.Append("d\r", 2);
    // The pending "c" is joined with the "d" of this segment, and the CR ends the line at once
    // without waiting for an LF.
    EXPECT_EQ(all(), std::vector<std::string>{"cd"});
    // The LF of the CR LF pair comes late: it ends an empty line, skipped.
    splitter.Append("\ne\n\r\r\nf\r\r", 9);
    EXPECT_EQ(all(), (std::vector<std::string>{"e", "f"}));
    // A zero byte ends the segment's text.
    splitter.Append("g\0h\n", 4);
    // The "h" and the LF behind the zero byte were dropped, so "g" is still pending and needs this
    // LF to become a line.
    splitter.Append("\n", 1);
    EXPECT_EQ(all(), std::vector<std::string>{"g"});
    // Exactly kPendingLimit bytes without a line end still fit; the single byte appended
    // afterwards is the one that overflows.
    const std::string longLine(LineSplitter::kPendingLimit, 'x');
    splitter.Append(longLine.data(), longLine.size());
    EXPECT_FALSE(splitter.Overflowed());
    splitter.Append("x", 1);
    EXPECT_TRUE(splitter.Overflowed());
}

}  // namespace
