#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// grafon-engine run as a child with its standard input and output on pipes,
// so a test can end its input, read its lines and signal it. The child is
// killed and reaped when the object goes.
class EngineProcess {
public:
    explicit EngineProcess(const std::vector<std::string>& args);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // The next line of standard output (without its line end), or nothing
    // when the output ended or the time ran out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    void closeInput();
    void terminate();
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::optional<int> exitCode_;
};
