#pragma once

#include <filesystem>
#include <string>

namespace orvek::test {

// Standard error of this process, caught in a file while the object lives
// (message boxes write there in tests).
class CaughtStderr {
public:
    CaughtStderr();
    ~CaughtStderr();
    CaughtStderr(const CaughtStderr&) = delete;
    CaughtStderr& operator=(const CaughtStderr&) = delete;

    // Gives standard error back and returns what was caught.
    std::string text();

private:
    void restore();

    std::filesystem::path path_;
    int saved_ = -1;
};

}  // namespace orvek::test
