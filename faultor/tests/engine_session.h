#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// faultor-engine in a working folder of its own, driven through pipes: a
// command is answered by the lines printed before its "ok". Killed and
// reaped when the object goes.
class EngineSession {
public:
    explicit EngineSession(const std::filesystem::path& folder);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The lines of the answer; nothing when the engine did not answer in time.
    std::optional<std::vector<std::string>> run(const std::string& command);
    // The value of status field n, or the lamp's colour for its field.
    std::string field(int n);
    std::vector<std::string> events();
    // End of input: the engine quits with the default answers.
    std::optional<int> quit();
    std::string errors() const;

private:
    std::optional<std::string> readLine();

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};
