#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The count of a named semaphore that every running instance of a program
// releases once and holds open for its life (the instance number in a
// window title): the first instance gets 0, each one started while any
// instance still runs gets one more than the last number given, even when
// that instance has ended meanwhile; once no instance runs the count starts
// at 0 again. It lives in the runtime folder as one lock file per instance,
// so an instance that crashed is counted as ended (the kernel drops its
// lock).
namespace win {

class InstanceCounter {
public:
    // Joins the counter called name (any text; characters other than
    // letters, digits, '_' and '-' are replaced in the file names).
    explicit InstanceCounter(const std::string& name);
    ~InstanceCounter();  // leaves it
    InstanceCounter(const InstanceCounter&) = delete;
    InstanceCounter& operator=(const InstanceCounter&) = delete;

    // The count before this instance joined; nothing when the runtime
    // folder could not be used.
    std::optional<uint32_t> previousCount() const { return previousCount_; }

private:
    int lockFd_ = -1;
    std::optional<uint32_t> previousCount_;
};

}  // namespace win
