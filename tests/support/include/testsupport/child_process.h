#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace orvek::test {

// A child process that a test starts; it is killed (SIGKILL) and reaped when
// the object goes away, so a failing test never leaves processes behind.
class ChildProcess {
public:
    // Starts program with args; the child's standard output and error go to
    // the given files when set (else they are inherited).
    explicit ChildProcess(const std::string& program, const std::vector<std::string>& args = {},
                          const std::string& stdoutFile = {}, const std::string& stderrFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the exit; returns the exit code (128 + signal when killed),
    // or nothing when it did not end in time.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void terminate();  // SIGTERM
    void kill();  // SIGKILL and reap

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Runs a program to its end and returns its exit code and captured output.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace orvek::test
