#include "win/temp_file.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <set>

TEST(TempFile, CreatesUniqueEmptyFilesWithTheShortPrefix)
{
    const auto folder = orvek::test::makeScratchFolder("temp");
    std::set<std::filesystem::path> names;
    for (int i = 0; i < 20; ++i) {
        const auto name = win::GetTempFileName(folder, "CF3extra");
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.parent_path(), folder);
        EXPECT_EQ(name.filename().string().substr(0, 3), "CF3");
        EXPECT_EQ(name.extension(), ".tmp");
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(TempFile, FailsWithoutAFolderOrWithASlashInThePrefix)
{
    const auto folder = orvek::test::makeScratchFolder("temp");
    EXPECT_TRUE(win::GetTempFileName(folder / "missing", "CF3").empty());
    EXPECT_TRUE(win::GetTempFileName(folder, "a/b").empty());
    EXPECT_TRUE(std::filesystem::is_directory(win::GetTempPath()));
}
