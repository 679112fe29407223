/*
 * Tests a file writer that collects its output in a temporary and gives it the final name only on
 * commit. The tests compare the target and its folder before and after that step, for finished,
 * abandoned, killed and competing writers. Appending, symbolic links and devices are covered too.
 * Each test uses a scratch folder name of its own, so that counts of the files in it are exact.
 */
#include "win/final_file.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of directory iteration is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// True means that stdio took the bytes; they may still be in its buffer, so tests that need them
// in the file flush the stream.
bool put(win::FinalFile& file, const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size();
}

TEST(FinalFile, FinalNameChangesOnlyOnCommit)
{
    const fs::path folder = orvek::test::makeScratchFolder("final-commit");
    const fs::path target = folder / "table.csv";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        win::FinalFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(put(file, "new contents"));
        // Without the flush, the old contents below could merely mean that the new bytes were
        // still buffered.
        std::fflush(file.stream());
        EXPECT_EQ(contentOf(target), "old");
        EXPECT_EQ(namesIn(folder).size(), 2u) << "the temporary lies beside the final file";
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(contentOf(target), "new contents");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"table.csv"});
    struct stat status { };
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the replaced file's mode stays";

    {
        // Leaves the scope without a commit, so the destructor has to remove the temporary.
        win::FinalFile unfinished(folder / "other.csv");
        ASSERT_TRUE(unfinished.open());
        ASSERT_TRUE(put(unfinished, "half"));
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"table.csv"}) << "an uncommitted file leaves nothing";
}

// A writer killed while it writes: the final name shows the old file or none.
TEST(FinalFile, KilledWriterLeavesNoCutOffFile)
{
    const fs::path folder = orvek::test::makeScratchFolder("final-killed");
    const fs::path fresh = folder / "fresh.txt";
    const fs::path existing = folder / "existing.txt";
    writeFile(existing, "complete old text");
    // The first target does not exist yet and the second does, which covers both outcomes: no
    // file, or the old one.
    for (const fs::path& target : {fresh, existing}) {
        SCOPED_TRACE(target.filename().string());
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            win::FinalFile file(target);
            // The flush makes sure that a large part of the output has left the process before it
            // dies.
            if (file.open() && put(file, std::string(100000, 'x')))
                std::fflush(file.stream());
            // SIGKILL ends the child without destructors or exit handlers, so no cleanup can help,
            // and the child never returns into the test runner.
            std::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        // Confirms that the signal ended the child and not a normal exit, which would prove
        // nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(contentOf(existing), "complete old text");
}

TEST(FinalFile, NewNameIsNeverTakenFromAnotherWriter)
{
    const fs::path folder = orvek::test::makeScratchFolder("final-new");
    win::FinalFile file(folder / "log.txt");
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(put(file, "mine"));
    // The name was free at open and is taken only now, so the clash can be noticed only at the
    // commit.
    writeFile(folder / "log.txt", "another writer's");
    EXPECT_FALSE(file.commitAsNew(folder / "log.txt"));
    EXPECT_TRUE(file.nameTaken());
    // A refused commit keeps the temporary and its contents, so the same object can try another
    // name; success clears nameTaken.
    ASSERT_TRUE(file.commitAsNew(folder / "log (2).txt"));
    EXPECT_FALSE(file.nameTaken());
    EXPECT_EQ(contentOf(folder / "log.txt"), "another writer's");
    EXPECT_EQ(contentOf(folder / "log (2).txt"), "mine");
    // Two files are the rival's and the renamed one: no temporary is left.
    EXPECT_EQ(namesIn(folder).size(), 2u);
}

TEST(FinalFile, ContinuingWritesOnAtTheEndOfACopy)
{
    const fs::path folder = orvek::test::makeScratchFolder("final-continue");
    const fs::path target = folder / "log.txt";
    writeFile(target, "first part, ");
    win::FinalFile file(target);
    // With true, the present contents are copied first and the stream stands behind them, so no
    // seek is needed. The target itself stays as it was until the commit.
    ASSERT_TRUE(file.open(true));
    ASSERT_TRUE(put(file, "second part"));
    EXPECT_EQ(contentOf(target), "first part, ");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(contentOf(target), "first part, second part");
}

TEST(FinalFile, LinksAreFollowedAndDevicesWrittenDirectly)
{
    const fs::path folder = orvek::test::makeScratchFolder("final-links");
    fs::create_directory(folder / "real");
    writeFile(folder / "real" / "data.csv", "old");
    // A relative link target counts from the link's folder, not from the working directory.
    fs::create_symlink("real/data.csv", folder / "link.csv");
    // Names a file that does not exist yet, so the commit has to create it where the link points.
    fs::create_symlink("real/new.csv", folder / "dangling.csv");
    for (const char* name : {"link.csv", "dangling.csv"}) {
        win::FinalFile file(folder / name);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(put(file, "through the link"));
        ASSERT_TRUE(file.commit());
        // Renaming onto the link's own path would have replaced the link with a plain file.
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
    }
    EXPECT_EQ(contentOf(folder / "real" / "data.csv"), "through the link");
    EXPECT_EQ(contentOf(folder / "real" / "new.csv"), "through the link");

    // Devices keep being devices: nothing is renamed over them.
    if (fs::is_character_file("/dev/full")) {
        win::FinalFile full("/dev/full");
        ASSERT_TRUE(full.open());
        // The result is ignored because a buffered write may succeed and fail only when flushed;
        // /dev/full refuses the data with a "no space" error, and commit has to report it.
        put(full, std::string(100000, 'x'));
        EXPECT_FALSE(full.commit()) << "the write error shows";
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

}  // namespace
