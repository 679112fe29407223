#include "testsupport/test_folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// Runs in a process of its own once this one has ended, however it ended.
[[noreturn]] void removeAfterOwner(int owner, const std::filesystem::path& root)
{
    // Holding the test's output open would keep its reader (ctest) waiting.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(null, fd);
    close_range(3, unsigned(owner) - 1, 0);
    close_range(unsigned(owner) + 1, ~0U, 0);
    pollfd gone{owner, POLLIN, 0};
    while (poll(&gone, 1, -1) < 0 && errno == EINTR) { }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    _exit(0);
}

// A test killed from outside (ctest's time-out sends SIGKILL) runs no
// destructor, and a driver host it started detached would serve its runtime
// folder for ever. The host ends once that folder is gone, so a watcher
// removes the folders when the test process has ended. The watcher leaves
// the test's process tree and session, which a time-out kills whole.
void removeWhenOwnerEnds(const std::filesystem::path& root)
{
    // By number: the C library's header declares it without C linkage.
    const int pidfd = int(syscall(SYS_pidfd_open, getpid(), 0));
    // Above the standard descriptors, which the watcher points elsewhere.
    const int owner = pidfd < 0 ? -1 : fcntl(pidfd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (pidfd >= 0)
        close(pidfd);
    if (owner < 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            removeAfterOwner(owner, root);
        }
        _exit(0);
    }
    close(owner);
    while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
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
        removeWhenOwnerEnds(root);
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
