/*
 * Runs the engine as a child process and talks to it through two pipes. A command is one line
 * written to its input, and the answer is every line read back until "ok"; field and events are
 * built on that exchange. Bytes read beyond a line wait in pending_ for the next call, so each
 * answer must be read to its end before the next command.
 */
#include "engine_session.h"

#include "testsupport/test_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {
// The limit holds for each wait for more output, not for a whole answer.
constexpr int kAnswerTimeoutMs = 30000;
}

EngineSession::EngineSession(const std::filesystem::path& folder) : folder_(folder)
{
    int in[2], out[2];
    // The flag closes the original pipe ends in the child at exec, while the dup2 copies stay
    // open. Otherwise the child would hold the write end of its own input and never see it end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return;
    const std::string program = orvek::test::binPath("faultor-engine").string();
    const std::string errors = (folder / "stderr.txt").string();
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errorFile, STDERR_FILENO);
        if (chdir(folder.c_str()) == 0)
            execl(program.c_str(), program.c_str(), nullptr);
        // Reached when chdir or execl fails. _exit skips the exit handlers and stream buffers that
        // the child inherited from the test process.
        _exit(127);
    }
    // The parent gives up the child's ends, so reading reports the end of output once the engine
    // is gone.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

EngineSession::~EngineSession()
{
    // After a successful quit pid_ is -1, and nothing is signalled or reaped twice.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0)
        close(input_);
    if (output_ >= 0)
        close(output_);
}

std::optional<std::string> EngineSession::readLine()
{
    for (;;) {
        const size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        pollfd fd{output_, POLLIN, 0};
        if (poll(&fd, 1, kAnswerTimeoutMs) <= 0)
            return std::nullopt;
        char buffer[1024];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, size_t(got));
    }
}

std::optional<std::vector<std::string>> EngineSession::run(const std::string& command)
{
    const std::string line = command + "\n";
    if (write(input_, line.data(), line.size()) != ssize_t(line.size()))
        return std::nullopt;
    std::vector<std::string> answer;
    while (const auto next = readLine()) {
        if (*next == "ok")
            return answer;
        answer.push_back(*next);
    }
    return std::nullopt;
}

std::string EngineSession::field(int n)
{
    // The closing space keeps field 1 from matching the line of field 10.
    const std::string prefix = "field " + std::to_string(n) + " ";
    for (const std::string& line : run("status").value_or(std::vector<std::string>{}))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "(no answer)";
}

std::vector<std::string> EngineSession::events()
{
    std::vector<std::string> lines;
    // Cuts off the leading "event "; a line without a space is kept whole, because npos + 1 wraps
    // to 0.
    for (const std::string& line : run("events").value_or(std::vector<std::string>{}))
        lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

std::optional<int> EngineSession::quit()
{
    close(input_);
    input_ = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // An end by signal is reported as 128 plus its number, so signal 11 gives 139 and
            // stands apart from small exit codes.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(20000);
    }
    // On a timeout pid_ is kept, and the destructor still kills and reaps the engine.
    return std::nullopt;
}

std::string EngineSession::errors() const
{
    std::ifstream file(folder_ / "stderr.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
