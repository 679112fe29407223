/*
 * Checks the text import against real files in scratch folders. Most tests go through the import
 * helper, which runs ImportTextLog and reads the binary result back record by record, so they
 * compare what is stored and not just what was reported. The abort test calls ImportTextLog itself
 * because it needs its own callback. Input is either a generated log converted to text or lines
 * written by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "generated_logs.h"
#include "processing/log_reader.h"
#include "processing/log_to_text.h"
#include "processing/text_import.h"
#include "processing/text_log.h"
#include "testsupport/test_folders.h"
#include "text_log_lines.h"

namespace processing::test {
namespace {

struct Imported {
    TextImportResult result;
    std::vector<LogFrameRecord> frames;
    std::uint8_t fileKind = 0;
};

// The import's result is kept even when the binary file cannot be opened; frames is then empty and
// fileKind stays 0. The text file is opened and closed here, since ImportTextLog leaves the stream
// open.
Imported import(const std::filesystem::path& text, const std::filesystem::path& binary)
{
    Imported imported;
    std::FILE* file = std::fopen(text.c_str(), "r");
    TextImportRequest request;
    request.sourcePath = text.string();
    request.destinationPath = binary.string();
    imported.result = ImportTextLog(file, request);
    std::fclose(file);
    LogRecordReader reader({8, 73}, LogWalkRules::Framing);
    if (!reader.Open(binary))
        return imported;
    while (reader.Next() == LogReadResult::Record) {
        const LogRecordView& record = reader.Record();
        if (record.type == kLogRecordFrame)
            imported.frames.push_back(decodeLogFrameRecord(record.first<kLogFrameRecordSize>()));
        else if (record.type == kLogRecordHeader)
            imported.fileKind = record.bytes[log_header::kFileKind];
    }
    return imported;
}

TEST(TextImport, ConvertedLogComesBackFrameForFrame)
{
    const auto folder = orvek::test::makeScratchFolder("import-roundtrip");
    const auto frames = makeFrames(1500);
    writeLog(folder / "a.qrmlog", frames);
    LogToTextOptions options;
    options.time.showDate = true;
    // The import takes no time settings in its request but reads the process-wide ones, so these
    // must match the options the text is written with. The date is shown because lines without one
    // would be placed on today, and the seconds would differ.
    ApplyTimeDisplaySettings(options.time);
    ASSERT_TRUE(ConvertLogToText((folder / "a.qrmlog").string(), (folder / "a.txt").string(), options).converted);

    const Imported imported = import(folder / "a.txt", folder / "b.qrmlog");
    ASSERT_TRUE(imported.result.imported) << imported.result.message;
    EXPECT_EQ(imported.fileKind, kLogFileKindSavedFrames);
    ASSERT_EQ(imported.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(imported.frames[i].id, frames[i].frame.id);
        EXPECT_EQ(imported.frames[i].time.frameNumber, frames[i].time.frameNumber);
        EXPECT_EQ(imported.frames[i].time.seconds, frames[i].time.seconds);
        EXPECT_EQ(imported.frames[i].time.milliseconds, frames[i].time.milliseconds);
        EXPECT_EQ(0, std::memcmp(imported.frames[i].data.data(), frames[i].frame.data, 8));
    }
    // Converted once more, the frame lines are the same.
    ASSERT_TRUE(ConvertLogToText((folder / "b.qrmlog").string(), (folder / "b.txt").string(), options).converted);
    EXPECT_EQ(frameLinesOf(folder / "a.txt"), frameLinesOf(folder / "b.txt"));
    // The settings are process-wide, so the defaults are put back for the tests that follow.
    ApplyTimeDisplaySettings({});
}

// In each block, rule, title and rule bring the collector's count to 3, which adds the source line
// and lets the tagged lines through. The title starts with "[-" and is therefore not copied. The
// frame line between the blocks resets the collector, so the second block gets a source line of
// its own.
TEST(TextImport, CollectsEachHeaderBlockUnderItsSource)
{
    const auto folder = orvek::test::makeScratchFolder("import-headers");
    const std::string block = "[--] ----------------------------------------------\r\n"
                              "[--] Lumora Logfile Header (created)\r\n"
                              "[--] ----------------------------------------------\r\n"
                              "[F1] Source:                  \tlog.qrmlog\r\n"
                              "[SC] Controller:              \tSJA1000,16.0 MHz (Transceiver 3)\r\n"
                              "[--] ----------------------------------------------\r\n"
                              "[SF] Board info(2):           \tVirtual CAN board\r\n"
                              "[--] ----------------------------------------------\r\n";
    const std::string frame = "1\t\t12:00:00\t001\t0.000\t\t256\t100\t\t1\t01\r\n";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the import opens it.
    std::ofstream(folder / "two.txt", std::ios::binary) << block << frame << block << frame;

    const Imported imported = import(folder / "two.txt", folder / "two.qrmlog");
    ASSERT_TRUE(imported.result.imported);
    const std::string& header = imported.result.headerText;
    const std::string source = "[F1] Source:                  \t" + (folder / "two.txt").string() + "\r\n";
    const std::size_t first = header.find(source);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(header.find(source, first + 1), std::string::npos);
    EXPECT_NE(header.find("[SF] Board info(2):"), std::string::npos);
    EXPECT_EQ(header.find("Lumora Logfile Header"), std::string::npos);
    EXPECT_NE(imported.result.controllerType, 255);
    EXPECT_EQ(imported.frames.size(), 2u);
}

// Without an "[F1" line the text is not taken for a log, yet its first line must still give a
// frame. The last line is skipped without failing the import, and with no controller line the type
// stays 255.
TEST(TextImport, SavedFramesWithoutLogHeaderKeepTheirFirstFrame)
{
    const auto folder = orvek::test::makeScratchFolder("import-plain");
    std::ofstream(folder / "plain.txt", std::ios::binary) << "1\t\t12:00:00\t001\t0.000\t\t256\t100\t\t1\t01\r\n"
                                                          << "2\t\t12:00:00\t002\t0.001\t\t257\t101\t\t1\t02\r\n"
                                                          << "not a frame\r\n";
    const Imported imported = import(folder / "plain.txt", folder / "plain.qrmlog");
    ASSERT_TRUE(imported.result.imported);
    ASSERT_EQ(imported.frames.size(), 2u);
    EXPECT_EQ(imported.frames[0].id, 0x100u);
    EXPECT_EQ(imported.result.controllerType, 255);
}

TEST(TextImport, StopsWhenTheUserAborts)
{
    const auto folder = orvek::test::makeScratchFolder("import-abort");
    std::ofstream text(folder / "long.txt", std::ios::binary);
    for (int i = 1; i <= 2500; ++i)
        text << i << "\t\t12:00:00\t001\t0.000\t\t256\t100\t\t1\t01\r\n";
    // Flushes the buffered lines to disk before the file is opened again for reading.
    text.close();
    std::FILE* file = std::fopen((folder / "long.txt").c_str(), "r");
    TextImportRequest request;
    request.sourcePath = (folder / "long.txt").string();
    request.destinationPath = (folder / "long.qrmlog").string();
    int asked = 0;
    request.askAbort = [&asked] { return ++asked == 2; };
    const TextImportResult result = ImportTextLog(file, request);
    std::fclose(file);
    EXPECT_FALSE(result.imported);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.message, "User abort");
    EXPECT_EQ(asked, 2);
    // An abort leaves the partly filled destination in place.
    EXPECT_TRUE(std::filesystem::exists(folder / "long.qrmlog"));
}

}  // namespace
}  // namespace processing::test
