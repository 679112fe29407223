/*
 * Tests the conversion from DBC file to table, once through the driver program and otherwise by
 * calling ConvertDbcToCsv directly. Tables are compared byte for byte with expected ones from the
 * corpus, and output goes to scratch folders. The failure cases also check the message text and
 * that an earlier table survives.
 */
#include "dbc/dbc_convert.h"

#include "dbc_test_util.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using dbc_test::corpusPath;

namespace {

std::string readBytes(const fs::path& path)
{
    // Binary, so that the CR LF line ends are compared as they were written.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool holdsNoFiles(const fs::path& folder)
{
    // Empty subfolders are accepted; the folder itself must exist, or the iterator throws.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            return false;
    }
    return true;
}

TEST(DbcConvert, BatchRunWritesTheExpectedTableAndNothingElse)
{
    const fs::path out = orvek::test::makeScratchFolder("convert") / "table.csv";
    const fs::path in = corpusPath("convert.dbc");
    // Run as a child process, so that the exit code and standard error are checked as a batch run
    // sees them.
    const auto run = orvek::test::runProgram(orvek::test::binPath("dbc_convert_driver"), {in, out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The driver puts the caption and a colon in front of the message and a line feed after it.
    EXPECT_EQ(run.err, "Lumora CAN-DBC Convert: Dbc conversion finished:\nIN:\t" + in.string() + "\nOUT:\t" +
                           out.string() + "\n");
    EXPECT_EQ(readBytes(out), readBytes(corpusPath("convert.csv")));
    EXPECT_TRUE(holdsNoFiles(orvek::test::settingsFolder())) << "no registry or INI file";
}

// Files as real databases write them: keyword lines indented by blanks and
// tabs, hundreds of value tables before the first message, free text with
// separators, quotes (escaped in the file) and line breaks.
TEST(DbcConvert, RealWorldFilesGiveTheExpectedTables)
{
    const fs::path scratch = orvek::test::makeScratchFolder("convert-tables");
    for (const char* name : {"indented", "value_tables_first", "free_text"}) {
        SCOPED_TRACE(name);
        const fs::path in = corpusPath("tables") / (std::string(name) + ".dbc");
        const fs::path out = scratch / (std::string(name) + ".csv");
        // Anything left of this text would break the byte comparison below.
        std::ofstream(out, std::ios::binary) << "earlier table, replaced";
        const DbcConvertResult result = ConvertDbcToCsv(in, out);
        EXPECT_EQ(result.exitCode, 0) << result.message;
        EXPECT_EQ(readBytes(out), readBytes(corpusPath("tables") / (std::string(name) + ".csv")));
    }
}

TEST(DbcConvert, FailuresAreReportedAndWriteNoTable)
{
    const fs::path scratch = orvek::test::makeScratchFolder("convert-errors");
    const fs::path missing = scratch / "missing.dbc";
    const fs::path noFolder = scratch / "no" / "such" / "folder.csv";
    // Its parent folders do not exist, so opening it fails. With the input missing too, both
    // messages are expected, joined without a separator.
    const struct {
        fs::path in;
        fs::path out;
        const char* message;
    } cases[] = {
        {missing, scratch / "a.csv", "cannot open IN file"},
        {missing, noFolder, "cannot open IN filecannot open OUT file"},
        {corpusPath("convert.dbc"), noFolder, "cannot open OUT file"},
        {corpusPath("malformed/sg_bad_range.dbc"), scratch / "b.csv",
         "Error in line 2: invalid SG_ def: number field error"},
        {corpusPath("convert.dbc"), "/dev/full", "File write error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // On Linux this device opens normally but fails writes as a full disk would; systems
        // without it skip the case.
        if (c.out == "/dev/full" && !fs::exists(c.out))
            continue;
        // True for a.csv and b.csv only; the other outputs lie outside the scratch folder itself.
        const bool earlierTable = c.out.parent_path() == scratch;
        if (earlierTable)
            std::ofstream(c.out, std::ios::binary) << "earlier table";
        const DbcConvertResult result = ConvertDbcToCsv(c.in, c.out);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.message, c.message);
        if (earlierTable) {
            EXPECT_EQ(readBytes(c.out), "earlier table") << "a failed run leaves the output as it was";
        }
        // The conversion must not create the missing folders either.
        EXPECT_FALSE(fs::exists(noFolder));
    }
    // The two entries are a.csv and b.csv, written by the test itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 2) << "no temporary left";
}

}  // namespace
