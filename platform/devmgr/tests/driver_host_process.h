#pragma once

#include <testsupport/child_process.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// A driver host of the test's own, in the foreground, stopped when the
// object goes; a sanitizer report in it makes its exit a bad one.
class DriverHostProcess {
public:
    // Told the host's exit and its standard error when, asked to stop, it
    // did not end cleanly.
    using BadExit = std::function<void(std::optional<int> exit, const std::string& errors)>;

    // Ready once every board's socket is there: a VYLAN call before that
    // would start a host of its own or find no net.
    explicit DriverHostProcess(BadExit onBadExit);
    ~DriverHostProcess();
    DriverHostProcess(const DriverHostProcess&) = delete;
    DriverHostProcess& operator=(const DriverHostProcess&) = delete;

private:
    BadExit onBadExit_;
    std::filesystem::path log_;
    orvek::test::ChildProcess process_;
};
