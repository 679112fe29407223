#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvek::test {

// The folders this test process was given. A test process creates a fresh
// root under the system temp folder before main(), points ORVEK_CONFIG_DIR
// and ORVEK_RUNTIME_DIR into it and removes it when it ends, even when
// killed (a driver host serving the runtime folder then ends too); child
// processes inherit the variables (and ORVEK_TEST_ROOT) and keep them.
std::filesystem::path testRoot();
std::filesystem::path settingsFolder();
std::filesystem::path runtimeFolder();

// A fresh empty folder below the test root, for one test's files.
std::filesystem::path makeScratchFolder(const std::string& hint = "scratch");

// Path of a program or library in the build's output folder.
std::filesystem::path binPath(const std::string& name);

// Points the system's temporary folder ($TMPDIR) at another folder, which
// need not exist, while it lives.
class TempFolderOverride {
public:
    explicit TempFolderOverride(const std::filesystem::path& folder);
    ~TempFolderOverride();
    TempFolderOverride(const TempFolderOverride&) = delete;
    TempFolderOverride& operator=(const TempFolderOverride&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace orvek::test
