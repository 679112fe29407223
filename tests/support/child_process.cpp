/*
 * Starts a program with posix_spawnp and follows it by pid until it is reaped. running() polls
 * with waitpid and keeps the decoded status in exitCode_, and waitForExit() repeats that poll
 * until a deadline. Once exitCode_ is set no signal is sent any more, since the number of a reaped
 * process may belong to another one. runProgram() puts the parts together: scratch folder, child,
 * wait, reading the files, removing the folder.
 */
#include "testsupport/child_process.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvek::test {
namespace {

void redirect(posix_spawn_file_actions_t* actions, int fd, const std::string& file)
{
    if (!file.empty())
        posix_spawn_file_actions_addopen(actions, fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

int decodeStatus(int status)
{
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& stdoutFile, const std::string& stderrFile)
{
    std::vector<std::string> argvStore{program};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argvStore, so it must neither grow nor go away before the spawn.
    for (auto& arg : argvStore)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    redirect(&actions, STDOUT_FILENO, stdoutFile);
    redirect(&actions, STDERR_FILENO, stderrFile);
    const int rc = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::running()
{
    if (exitCode_)
        return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        exitCode_ = decodeStatus(status);
        return false;
    }
    // 0 means the child still runs. A failed waitpid (-1) counts as not running and leaves
    // exitCode_ empty, so waitForExit() then returns nothing before its deadline.
    return done == 0;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
}

void ChildProcess::terminate()
{
    if (running())
        ::kill(pid_, SIGTERM);
}

void ChildProcess::kill()
{
    if (pid_ <= 0 || exitCode_)
        return;
    ::kill(pid_, SIGKILL);
    // This wait blocks, so the child is gone when kill() returns, and a second call finds
    // exitCode_ set.
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_)
        exitCode_ = decodeStatus(status);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout)
{
    const auto folder = makeScratchFolder("run");
    const auto outFile = folder / "stdout";
    const auto errFile = folder / "stderr";
    RunResult result;
    {
        // The inner scope ends the child before its files are read: after a time-out the
        // destructor kills it, the exit code is -1 and the output written so far is still
        // returned.
        ChildProcess child(program, args, outFile.string(), errFile.string());
        const auto code = child.waitForExit(timeout);
        result.exitCode = code ? *code : -1;
    }
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

}  // namespace orvek::test
