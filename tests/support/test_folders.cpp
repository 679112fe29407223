#include "testsupport/test_folders.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace orvek::test {
namespace {

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& hint)
{
    std::string pattern = (parent / (hint + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create temporary folder under " + parent.string());
    return pattern;
}

struct ProcessFolders {
    std::filesystem::path root;
    bool owned = false;

    ProcessFolders()
    {
        if (const char* inherited = std::getenv("ORVEK_TEST_ROOT")) {
            root = inherited;
            return;
        }
        root = makeUniqueFolder(std::filesystem::temp_directory_path(), "orvek-test");
        owned = true;
        std::filesystem::create_directories(root / "settings");
        std::filesystem::create_directories(root / "runtime");
        // As private as the programs want it, whatever the umask.
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        setenv("ORVEK_TEST_ROOT", root.c_str(), 1);
        setenv("ORVEK_CONFIG_DIR", (root / "settings").c_str(), 1);
        setenv("ORVEK_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }

    ~ProcessFolders()
    {
        if (!owned)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

ProcessFolders& folders()
{
    static ProcessFolders instance;
    return instance;
}

// Set the variables before any test code (or static initialiser of a
// library under test that reads them lazily) runs.
[[maybe_unused]] const bool initialisedAtStart = (folders(), true);

}  // namespace

std::filesystem::path testRoot()
{
    return folders().root;
}
std::filesystem::path settingsFolder()
{
    return std::getenv("ORVEK_CONFIG_DIR");
}
std::filesystem::path runtimeFolder()
{
    return std::getenv("ORVEK_RUNTIME_DIR");
}

std::filesystem::path makeScratchFolder(const std::string& hint)
{
    return makeUniqueFolder(testRoot(), hint);
}

std::filesystem::path binPath(const std::string& name)
{
    return std::filesystem::path(ORVEK_BIN_DIR) / name;
}

TempFolderOverride::TempFolderOverride(const std::filesystem::path& folder)
{
    if (const char* previous = std::getenv("TMPDIR"))
        previous_ = previous;
    setenv("TMPDIR", folder.c_str(), 1);
}

TempFolderOverride::~TempFolderOverride()
{
    if (previous_)
        setenv("TMPDIR", previous_->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace orvek::test
