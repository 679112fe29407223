/*
 * Checks that the temporary-file functions create the files they name, and that they report
 * failure as an empty path or -1 when the folder is missing or a name part holds a slash. The
 * tests of the functions that take no folder point the temporary folder at a scratch folder
 * through TempFolderOverride objects, which have to be alive during the call.
 */
#include "win/temp_file.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(TempFile, CreatesUniqueEmptyFilesWithTheShortPrefix)
{
    const auto folder = orvek::test::makeScratchFolder("temp");
    std::set<std::filesystem::path> names;
    for (int i = 0; i < 20; ++i) {
        const auto name = win::GetTempFileName(folder, "CF3extra");
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.parent_path(), folder);
        // Only the first three characters of the prefix are used: "CF3extra" gives names that
        // start with CF3.
        EXPECT_EQ(name.filename().string().substr(0, 3), "CF3");
        EXPECT_EQ(name.extension(), ".tmp");
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
        names.insert(name);
    }
    // The set drops duplicates, so 20 entries mean 20 different names. The files stay on disk
    // while the loop runs.
    EXPECT_EQ(names.size(), 20u);
}

TEST(TempFile, FailsWithoutAFolderOrWithASlashInThePrefix)
{
    const auto folder = orvek::test::makeScratchFolder("temp");
    EXPECT_TRUE(win::GetTempFileName(folder / "missing", "CF3").empty());
    EXPECT_TRUE(win::GetTempFileName(folder, "a/b").empty());
    EXPECT_TRUE(std::filesystem::is_directory(win::GetTempPath()));
}

TEST(TempFile, CreatesANamedFileInTheSystemFolderForTheCallerToRemove)
{
    const auto folder = orvek::test::makeScratchFolder("temp");
    const orvek::test::TempFolderOverride temporaries(folder);
    const auto name = win::CreateTempFile("Lumora", "_run.qrmlog");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.parent_path(), folder);
    const std::string title = name.filename().string();
    // Six characters stand between the two parts, so the second part starts at 6 + 6 = 12.
    EXPECT_EQ(title.size(), std::string("Lumora_run.qrmlog").size() + 6);
    EXPECT_EQ(title.substr(0, 6), "Lumora");
    EXPECT_EQ(title.substr(12), "_run.qrmlog");
    EXPECT_EQ(std::filesystem::status(name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
    EXPECT_NE(win::CreateTempFile("Lumora", "_run.qrmlog"), name);

    // A slash in either part would move the file into another folder, so both are refused.
    EXPECT_TRUE(win::CreateTempFile("a/b", ".tmp").empty());
    EXPECT_TRUE(win::CreateTempFile("ab", "/c.tmp").empty());
    const orvek::test::TempFolderOverride missing(folder / "missing");
    EXPECT_TRUE(win::CreateTempFile("Lumora", ".tmp").empty());
}

TEST(TempFile, AnAnonymousFileLeavesNothingBehind)
{
    const auto folder = orvek::test::makeScratchFolder("temp");
    {
        const orvek::test::TempFolderOverride temporaries(folder);
        const int fd = win::CreateAnonymousTempFile("LVS");
        ASSERT_GE(fd, 0);
        // The file has no name in the folder although its descriptor is open. Its link count of 0,
        // checked below, means the system frees it when the last descriptor closes.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        // Close-on-exec keeps the descriptor from passing to programs that the process starts.
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        struct stat status { };
        ASSERT_EQ(::fstat(fd, &status), 0);
        EXPECT_EQ(status.st_nlink, 0u);
        ::close(fd);
    }
    const orvek::test::TempFolderOverride missing(folder / "missing");
    EXPECT_EQ(win::CreateAnonymousTempFile("LVS"), -1);
}
