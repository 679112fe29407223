/*
 * Starts grafon-engine with fork and exec, and talks to it through two pipes, signals and waitpid.
 * Output is collected in a buffer that hands out one line at a time. The exit code is stored once
 * the child is reaped, and from then on the process id is not used for signals or waiting.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/test_folders.h"

EngineProcess::EngineProcess(const std::vector<std::string>& args)
{
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends themselves out of the new program, while the copies made
    // by dup2 stay open. Otherwise the child would hold the write end of its own input and never
    // see it end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return;
    const std::string program = orvek::test::binPath("grafon-engine").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execv(program.c_str(), argv.data());
        // Reached when execv fails. _exit skips the exit handlers and output buffers copied from
        // the test process.
        _exit(127);
    }
    // The parent drops the child's ends; with out[1] still open here, reading would not see the
    // end of output when the child exits.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

EngineProcess::~EngineProcess()
{
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    closeInput();
    if (output_ >= 0)
        close(output_);
}

// Bytes after the line end stay in pending_ for the next call. The timeout covers the whole call,
// however many reads it takes, and an unfinished last line is not returned.
std::optional<std::string> EngineProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{output_, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0)
            return std::nullopt;
        char buffer[512];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, std::size_t(got));
    }
}

void EngineProcess::closeInput()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

void EngineProcess::terminate()
{
    if (pid_ > 0 && !exitCode_)
        kill(pid_, SIGTERM);
}

// Asks every 10 ms without blocking. Death by a signal is reported as 128 plus its number, so
// SIGKILL gives 137. A timeout before the exit gives nothing, and a later call can go on waiting.
std::optional<int> EngineProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exitCode_ && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else
            usleep(10000);
    }
    return exitCode_;
}
