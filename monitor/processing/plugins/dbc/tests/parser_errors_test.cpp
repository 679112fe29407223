/*
 * Checks how the parser reports bad input: a failed parse still yields a database, which holds
 * what was read up to the error and a text naming the place. Most tests parse a corpus file or a
 * literal and compare that text, where null means no error. The remaining ones cover the limits of
 * the line buffer, a null file and a directory of garbled inputs, where surviving parse and free
 * is all that counts.
 */
#include "dbc_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dbc_test;

namespace {

TEST(DbcParserErrors, MalformedFilesAreRefusedNamingTheLine)
{
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"bo_missing_length.dbc", "Error in line 6: invalid BO_ def"},
        {"sg_unit_missing.dbc", "Error in line 3: invalid SG_ def: unit missing"},
        {"sg_no_sign.dbc", "Error in line 2: invalid SG_ def: number field error"},
        {"sg_bad_scaling.dbc", "Error in line 2: invalid SG_ def: number field error"},
        {"sg_bad_range.dbc", "Error in line 2: invalid SG_ def: number field error"},
        {"sg_missing_range.dbc", "Error in line 4: invalid SG_ def"},
        {"sg_missing_name.dbc", "Error in line 2: invalid SG_ def"},
        {"sg_missing_layout.dbc", "Error in line 2: invalid SG_ def"},
        {"no_bo.dbc", "\"BO_\" not found"},
        {"empty.dbc", "\"BO_\" not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Runs through all eight combinations of the three low flag bits, since neither sorting
        // nor keeping nodes may change the error text.
        for (uint32_t flags = 0; flags < 8; ++flags) {
            const Database db = parseFile(corpusPath("malformed") / c.file, flags);
            // A refused file still gives a database; null here would mean that the corpus file
            // could not be opened or that no tree came back.
            ASSERT_TRUE(db);
            ASSERT_NE(DbcGetErrorText(db.get()), nullptr);
            EXPECT_STREQ(DbcGetErrorText(db.get()), c.error);
        }
    }
}

TEST(DbcParserErrors, TreeKeepsWhatWasReadBeforeTheError)
{
    // The bad BO_ line adds no message, so the count stays at the one message before it, with its
    // signal A intact.
    const Database broken = parseFile(corpusPath("malformed/bo_missing_length.dbc"));
    ASSERT_EQ(DbcCount(broken->messages), 1u) << "the broken message is dropped";
    EXPECT_EQ(layout(*message(*broken, 1)), (std::vector<std::string>{"A@always"}));

    // Here the error is in a signal line, so the message itself stays and only the broken signal
    // is absent.
    const Database unitMissing = parseFile(corpusPath("malformed/sg_unit_missing.dbc"));
    ASSERT_EQ(DbcCount(unitMissing->messages), 1u);
    EXPECT_EQ(layout(*message(*unitMissing, 1)), (std::vector<std::string>{"A@always"}));
}

TEST(DbcParserErrors, FirstMessageMayComeAfterAnyNumberOfLines)
{
    const Database late = parseFile(corpusPath("bo_after_line_99.dbc"));
    EXPECT_EQ(DbcGetErrorText(late.get()), nullptr);
    EXPECT_EQ(DbcCount(late->messages), 1u);

    const Database farOff = parseText(std::string(5000, '\n') + "BO_ 1 M: 8 N\n");
    EXPECT_EQ(DbcGetErrorText(farOff.get()), nullptr);
    EXPECT_EQ(DbcCount(farOff->messages), 1u);
}

TEST(DbcParserErrors, LinesLongerThanTheBufferAreReadAsSeveralLines)
{
    // 300 bytes of buffer hold 299 characters: the blanks push the unit's
    // closing quote into the next "line", whose number the error names.
    const std::string text = "BO_ 1 M: 8 N\n SG_ A : 0|8@1+ (1,0) [0|255] \"" + std::string(300, ' ') + "\" N\n";
    // The test asks for 10 bytes but counts on the larger minimum: with 9 characters per read,
    // even the 12 characters of the BO_ line would be cut.
    const Database db = parseText(text, 0, 10);
    EXPECT_STREQ(DbcGetErrorText(db.get()), "Error in line 2: invalid SG_ def: unit missing");

    // The closing quote follows 31 characters and 300 blanks, so 1000 bytes take the whole line
    // and the same text parses without error.
    const Database roomy = parseText(text, 0, 1000);
    EXPECT_EQ(DbcGetErrorText(roomy.get()), nullptr);
}

TEST(DbcParserErrors, NullFileGivesNoDatabase)
{
    // Capturing has to start before the call, because the message goes to stderr and there is no
    // database to carry it. Asked about a null database, DbcGetErrorText gives an empty string,
    // whereas a database without an error gives null.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DbcParseFile(nullptr, 0, 1000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "file is null\n");
    EXPECT_STREQ(DbcGetErrorText(nullptr), "");
}

// Garbled inputs kept from fuzzing runs (NUL bytes, stray quotes, broken
// number fields): each must parse and free cleanly under every flag
// combination and with the smallest line buffer.
TEST(DbcParserErrors, FuzzerInputsParseAndFreeCleanly)
{
    // Counted so that an empty directory fails the test instead of passing without having parsed
    // anything.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpusPath("fuzz"))) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        for (uint32_t flags = 0; flags < 8; ++flags) {
            for (size_t lineBuffer : {kDbcMinLineBuffer, size_t(10000)}) {
                // Each database is freed at the end of its loop pass, so every combination
                // exercises the free as well. The error text is not looked at, as these inputs may
                // fail in any way.
                Database db = parseFile(entry.path(), flags, lineBuffer);
                ASSERT_TRUE(db);
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
