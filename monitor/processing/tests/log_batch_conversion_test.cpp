// The batch conversion behind the monitor's --convert option.
#include <gtest/gtest.h>

#include <fstream>

#include "known_log.h"
#include "processing/log_batch_conversion.h"
#include "testsupport/test_folders.h"

namespace processing {
namespace {

namespace fs = std::filesystem;

class LogBatchConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::useUtc();
        folder_ = orvek::test::makeScratchFolder();
    }
    std::string log(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        test::writeKnownLog(path);
        return path.string();
    }
    fs::path folder_;
};

TEST_F(LogBatchConversionTest, FoldersAndPatternsConvertInTheirOrder)
{
    const fs::path logs = folder_ / "logs";
    // Written out of name order, so the order of the results cannot come from the order of
    // creation.
    log(logs / "run-00001.qrmlog");
    log(logs / "run-00000.qrmlog");
    log(logs / "run-pretrig-00000.qrmlog");
    // A folder argument is not searched recursively, so this log must stay unconverted.
    log(logs / "deeper" / "skipped.qrmlog");
    log(folder_ / "b.qrmlog");
    log(folder_ / "a.qrmlog");
    std::ofstream(folder_ / "a.txt") << "an old text";
    std::ofstream(folder_ / "broken.qrmlog") << "not a log";

    // The patterns are matched before any text is written: otherwise *.txt would also pick up "a
    // (2).txt" and b.txt, and found would be 7. The five conversions are the three logs in the
    // folder plus a and b; a.txt counts as found but as neither converted nor invalid.
    const BatchConvertResult result =
        ConvertLogFilesToText({logs.string(), (folder_ / "*.qrmlog").string(), (folder_ / "*.txt").string()}, {});
    EXPECT_EQ(result.found, 5);  // the folder, three logs, one text
    EXPECT_EQ(result.converted, 5);
    EXPECT_EQ(result.invalid, 1);
    // The pre-trigger file comes before the numbered ones although 'p' sorts after '0'. The text
    // of a.qrmlog becomes "a (2).txt" because a.txt already exists.
    const std::vector<std::string> expected = {(logs / "run-pretrig-00000.txt").string(),
                                               (logs / "run-00000.txt").string(), (logs / "run-00001.txt").string(),
                                               (folder_ / "a (2).txt").string(), (folder_ / "b.txt").string()};
    EXPECT_EQ(result.textFiles, expected);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].file, (folder_ / "broken.qrmlog").string());
    // The file holds the 9 bytes of "not a log", short of the 38 that the reader asks for first.
    EXPECT_EQ(result.failures[0].message, "Unexpected end of file / file truncated [1] (read size: 9/38)");
    EXPECT_FALSE(fs::exists(folder_ / "broken.txt"));
    EXPECT_FALSE(fs::exists(logs / "deeper" / "skipped.txt"));
    EXPECT_EQ(result.caption, "Lumora ASCII conversion");
    EXPECT_EQ(result.message, "5 file(s) converted.\n1 invalid file(s) skipped!");
    EXPECT_TRUE(result.warning);
    EXPECT_NE(result.exitCode, 0);
}

TEST_F(LogBatchConversionTest, ReportsOfTheRun)
{
    BatchConvertResult result = ConvertLogFilesToText({(folder_ / "nothing*.qrmlog").string()}, {});
    EXPECT_EQ(result.found, 0);
    EXPECT_EQ(result.message, "Option --convert\n\nNo files found.");
    EXPECT_TRUE(result.warning);

    // Both files hold the same known log, so the extension alone decides which one LIN mode
    // converts.
    log(folder_ / "one.linlog");
    log(folder_ / "two.qrmlog");
    BatchConvertOptions lin;
    lin.linMode = true;
    result = ConvertLogFilesToText({folder_.string()}, lin);
    EXPECT_EQ(result.message, "1 file(s) converted.");
    EXPECT_FALSE(result.warning);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::exists(folder_ / "one.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "two.txt"));
}

}  // namespace
}  // namespace processing
