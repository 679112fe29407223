#include "host.h"
#include "wdfhost/control.h"

#include "win/folders.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace wdf {
namespace {

constexpr const char* kUsage = "usage: phantbusd [--detach]\n"
                               "       phantbusd --control suspend|resume|remove [--net N]\n"
                               "Serves the virtual CAN boards to clients through sockets in the runtime folder\n"
                               "until SIGTERM, or until the runtime folder disappears; --detach runs it in the\n"
                               "background, its event log then only in phantbusd.log. With --control, sends a\n"
                               "command to the board of net N (default 42) of the running host.\n"
                               "example: phantbusd --control suspend --net 42\n";

struct Options {
    bool detach = false;
    std::string control;
    unsigned net = 42;
};

bool parse(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--detach") {
            options.detach = true;
        } else if (arg == "--control" && i + 1 < argc) {
            options.control = argv[++i];
        } else if (arg == "--net" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long net = std::strtoul(argv[++i], &end, 0);
            if (*end || net > 255) {
                error = "net must be 0-255";
                return false;
            }
            options.net = unsigned(net);
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}

int runControl(const Options& options, const std::filesystem::path& runtime)
{
    wire::HostCommand command;
    if (options.control == "suspend")
        command = wire::HostCommand::Suspend;
    else if (options.control == "resume")
        command = wire::HostCommand::Resume;
    else if (options.control == "remove")
        command = wire::HostCommand::SurpriseRemoval;
    else {
        std::fprintf(stderr, "phantbusd: unknown command %s\n%s", options.control.c_str(), kUsage);
        return kHostExitUsage;
    }
    const NTSTATUS status = sendHostCommand(runtime / wire::deviceSocketName(options.net), command);
    if (!NT_SUCCESS(status)) {
        std::fprintf(stderr, "phantbusd: %s failed (0x%08X)\n", options.control.c_str(), uint32_t(status));
        return kHostExitFailed;
    }
    return kHostExitOk;
}

// One host per runtime folder: whoever holds the lock serves it. The lock
// goes with the process, so a host that dies frees the folder at once.
// A record lock, because clients can test it without taking it.
int takeFolderLock(const std::filesystem::path& runtime)
{
    const auto path = runtime / wire::kHostLockFile;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct flock whole { };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t ignored = write(fd, pid.data(), pid.size());
    }
    return fd;
}

// Every client holds a descriptor here: as many as the system allows.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Clients wait for this before they look for a board's socket.
void markReady(int lock)
{
    const std::string text = std::to_string(getpid()) + " ready\n";
    if (ftruncate(lock, 0) == 0) {
        [[maybe_unused]] const ssize_t ignored = pwrite(lock, text.data(), text.size(), 0);
    }
}

// Clients start the host detached from themselves: it must outlive them,
// must not become their zombie, and must not hold their output open (a
// pipeline reading a program's output would wait for the host to end). A
// detached host's event log goes to its log file only.
void detach()
{
    const pid_t child = fork();
    if (child < 0)
        return;
    if (child > 0)
        _exit(kHostExitOk);
    setsid();
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

// Until SIGTERM (or SIGINT), or until the runtime folder is gone, which is
// how test runs make sure no host outlives them; meanwhile the host's
// control socket is served here.
void serveUntilDone(const std::filesystem::path& runtime, const sigset_t& signals, Host& host)
{
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    constexpr int kFolderCheckMs = 2000;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {host.controlSocket(), POLLIN, 0}};
        const int ready = poll(fds, 2, kFolderCheckMs);
        if (ready < 0 && errno != EINTR)
            break;
        const timespec none{0, 0};
        if ((fds[0].revents & POLLIN) || (signalFd < 0 && sigtimedwait(&signals, nullptr, &none) > 0))
            break;
        if (fds[1].revents & POLLIN)
            host.serveControlClient();
        std::error_code error;
        if (!std::filesystem::exists(runtime / wire::kHostLockFile, error))
            break;
    }
    if (signalFd >= 0)
        close(signalFd);
}

}  // namespace

int hostMain(int argc, char** argv, DriverEntryFunction entry)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return kHostExitOk;
    }
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        std::fprintf(stderr, "phantbusd: %s\n%s", error.c_str(), kUsage);
        return kHostExitUsage;
    }
    const auto runtime = win::runtimeFolder();
    if (const auto problem = win::runtimeFolderProblem(runtime); !problem.empty()) {
        std::fprintf(stderr, "phantbusd: %s; not started\n", problem.c_str());
        return kHostExitFailed;
    }
    if (!options.control.empty())
        return runControl(options, runtime);

    if (options.detach)
        detach();
    // Whatever the starter left open (its sockets, its files) is not ours.
    close_range(3, ~0u, 0);
    raiseDescriptorLimit();

    const int lock = takeFolderLock(runtime);
    if (lock < 0) {
        std::fprintf(stderr, "phantbusd: a driver host already serves %s\n", runtime.c_str());
        return kHostExitAlreadyRunning;
    }
    // A starter that ignores these must not make the host deaf to them.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Host host(runtime, "phantbus");
    if (!NT_SUCCESS(host.start(entry)))
        return kHostExitFailed;
    markReady(lock);
    serveUntilDone(runtime, signals, host);
    host.stop();
    close(lock);
    return kHostExitOk;
}

}  // namespace wdf
