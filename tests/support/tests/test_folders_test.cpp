// A test process killed from outside leaves neither its folders nor the
// driver host it started.
#include "testsupport/child_process.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include "wdfhost/wire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace orvek::test;

// The host writes "<pid> ready" into its lock file.
pid_t hostOf(const std::filesystem::path& root)
{
    // atoi stops at the space, so "4711 ready" gives 4711.
    return pid_t(std::atoi(readFile(root / "runtime" / wdf::wire::kHostLockFile).c_str()));
}

bool ended(int pidfd)
{
    // A pidfd becomes readable when its process ends; the time-out of 0 makes this a check that
    // does not wait.
    pollfd gone{pidfd, POLLIN, 0};
    return poll(&gone, 1, 0) == 1;
}

TEST(TestFolders, AKilledTestLeavesNeitherItsFoldersNorItsDriverHost)
{
    const auto out = makeScratchFolder("owner") / "stdout";
    // Without the inherited ORVEK_TEST_ROOT the owner makes a root of its own. env replaces itself
    // with the program, so the pid that is killed below is the owner's.
    ChildProcess owner("env", {"-u", "ORVEK_TEST_ROOT", binPath("test_folder_owner").string()}, out.string());
    // The final newline shows that the path was printed whole; an owner that ended early stops the
    // wait too.
    ASSERT_TRUE(waitUntil([&] { return readFile(out).ends_with("\n") || !owner.running(); }));
    std::string printed = readFile(out);
    ASSERT_TRUE(printed.ends_with("\n")) << "the owner did not open net 42";
    printed.pop_back();
    const std::filesystem::path root = printed;
    ASSERT_NE(root, testRoot());
    // Opened before the kill, while the lock file still exists. The pidfd keeps meaning this
    // process even if its number is used again.
    const int host = int(syscall(SYS_pidfd_open, hostOf(root), 0));
    ASSERT_GE(host, 0);

    owner.kill();
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(root); }));
    EXPECT_TRUE(waitUntil([&] { return ended(host); }));
    close(host);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace
