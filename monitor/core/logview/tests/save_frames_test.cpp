/*
 * Saves frames from a loaded store and reads the files back to check frames, deltas and header
 * bytes; conversion reports and clipboard text are covered too. The helpers at the top load a log
 * into a store, prepare settings with just a path, and decode the frame records of a saved file.
 * Most expectations rest on the generated frames being one millisecond apart and numbered from 1.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "generated_logs.h"
#include "logview/bookmark_store.h"
#include "logview/clipboard_text.h"
#include "logview/save_frames.h"
#include "processing/log_reader.h"
#include "processing/log_to_text.h"
#include "processing/log_view_store.h"
#include "testsupport/test_folders.h"
#include "text_log_lines.h"

namespace logview {
namespace {

using processing::test::frameLinesOf;
using processing::test::makeFrames;
using processing::test::writeLog;

// Returns an empty list if the file cannot be opened, and stops at the first result that is not a
// record. Callers therefore check the number of frames before they index.
std::vector<processing::LogFrameRecord> framesOf(const std::filesystem::path& path)
{
    std::vector<processing::LogFrameRecord> frames;
    processing::LogRecordReader reader({8, 23});
    if (!reader.Open(path))
        return frames;
    while (reader.Next() == processing::LogReadResult::Record)
        if (reader.Record().type == processing::kLogRecordFrame)
            frames.push_back(
                processing::decodeLogFrameRecord(reader.Record().first<processing::kLogFrameRecordSize>()));
    return frames;
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper alone, and the
// calling test carries on.
void load(processing::CLogViewStore& store, const std::filesystem::path& path)
{
    store.BeginLoad();
    std::string error;
    ASSERT_TRUE(store.AddLogFile(path.string(), nullptr, {}, &error)) << error;
    store.EndLoad();
}

SaveLogSettings settingsFor(const std::filesystem::path& path)
{
    SaveLogSettings settings;
    settings.path = path.string();
    return settings;
}

TEST(SaveFrames, TextOpenedSavedAndConvertedAgainGivesTheSameFrameLines)
{
    const auto folder = orvek::test::makeScratchFolder("save-roundtrip");
    // More rows than one chunk holds, so SaveFrames has to go round its loop again and join the
    // chunks without losing or repeating a row.
    writeLog(folder / "a.qrmlog", makeFrames(kSaveChunkRows + 2500));
    processing::LogToTextOptions options;
    ASSERT_TRUE(
        processing::ConvertLogToText((folder / "a.qrmlog").string(), (folder / "a.txt").string(), options).converted);

    processing::CLogViewStore store;
    load(store, folder / "a.txt");
    ASSERT_EQ(store.GetCount(), kSaveChunkRows + 2500);
    // Neither bookmarks nor sorting is requested, so the deltas are written as recorded; otherwise
    // the lines compared below could differ.
    const SaveResult saved = SaveFrames(store, {false, false, false, true}, settingsFor(folder / "b.qrmlog"));
    ASSERT_TRUE(saved.saved) << saved.message;
    EXPECT_EQ(saved.framesWritten, kSaveChunkRows + 2500);
    ASSERT_TRUE(
        processing::ConvertLogToText((folder / "b.qrmlog").string(), (folder / "b.txt").string(), options).converted);
    // Just the frame lines are compared, not the whole text files.
    EXPECT_EQ(frameLinesOf(folder / "a.txt"), frameLinesOf(folder / "b.txt"));
}

TEST(SaveFrames, BookmarkFramesGetDeltasBetweenThemselves)
{
    const auto folder = orvek::test::makeScratchFolder("save-bookmarks");
    writeLog(folder / "a.qrmlog", makeFrames(3000));
    std::ofstream(folder / "a.qrmbm", std::ios::binary)
        << FormatBookmarkLine(10, "") << FormatBookmarkLine(15, "x") << FormatBookmarkLine(2010, "");
    processing::CLogViewStore store;
    load(store, folder / "a.qrmlog");
    CBookmarkStore bookmarks;
    bookmarks.Attach(&store);
    // Must follow the loading of the log, since the indexes in the file refer to its rows.
    bookmarks.Load((folder / "a.qrmbm").string(), false);

    // The leading true limits the saving to bookmarked frames, which also makes SaveFrames compute
    // new deltas.
    const SaveResult saved = SaveFrames(store, {true, false, false, true}, settingsFor(folder / "marks.qrmlog"));
    ASSERT_TRUE(saved.saved) << saved.message;
    const auto frames = framesOf(folder / "marks.qrmlog");
    ASSERT_EQ(frames.size(), 3u);
    // Index 10 is frame number 11: the number from the recording is kept and not counted anew for
    // the saved file.
    EXPECT_EQ(frames[0].time.frameNumber, 11u);
    EXPECT_EQ(frames[0].time.delta, 0);
    EXPECT_EQ(frames[1].time.delta, 5000);  // five frames of one millisecond
    // From index 15 to 2010 are 1995 frames of one millisecond.
    EXPECT_EQ(frames[2].time.delta, 1995000);

    // Saving the whole view keeps the recorded deltas.
    ASSERT_TRUE(SaveFrames(store, {}, settingsFor(folder / "all.qrmlog")).saved);
    const auto all = framesOf(folder / "all.qrmlog");
    ASSERT_EQ(all.size(), 3000u);
    // One millisecond to the frame before, where the file of bookmarks has 5000 for this same
    // frame.
    EXPECT_EQ(all[15].time.delta, 1000);
}

// The interface block of a saved file's header, as stored: time-stamp
// frequency (u64 at 781), controller type (789), clock (u32 at 790), board
// serial (u32 at 794), single-error flag (798).
std::vector<std::uint8_t> interfaceBytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // 18 bytes: 8 for the frequency, 1 for the type, 4 each for clock and serial, 1 for the flag.
    std::vector<std::uint8_t> bytes(18);
    file.seekg(781);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that ends too early gives an empty vector, so it cannot pass for a block of zeros.
    return file ? bytes : std::vector<std::uint8_t>{};
}

TEST(SaveFrames, TheHeaderCarriesTheInterfaceOfTheNet)
{
    const auto folder = orvek::test::makeScratchFolder("save-header");
    writeLog(folder / "a.qrmlog", makeFrames(3));
    processing::CLogViewStore store;
    load(store, folder / "a.qrmlog");
    struct Case {
        const char* name;
        processing::TriggerInterfaceCopy copy;
        std::vector<std::uint8_t> bytes;
    };
    // The numbers are stored with the lowest byte first: 80,000,000 is 0x04C4B400 and appears as
    // 00 B4 C4 04. A copy left at its defaults gives controller type 255 and zeros elsewhere.
    const Case cases[] = {
        {"hardware time stamps in use",
         {80'000'000, 7, 40'000'000, 0x10000123, true},
         {0x00, 0xB4, 0xC4, 0x04, 0, 0, 0, 0, 7, 0x00, 0x5A, 0x62, 0x02, 0x23, 0x01, 0x00, 0x10, 1}},
        {"time stamps deselected",
         {~std::uint64_t{0}, 3, 16'000'000, 0, false},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0x00, 0x24, 0xF4, 0x00, 0, 0, 0, 0, 0}},
        {"log view: nothing known", {}, {0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The cases reuse both file names, so from the second one on an existing file has to be
    // replaced for the comparison to hold.
    for (const Case& c : cases) {
        SaveLogSettings settings = settingsFor(folder / "all.qrmlog");
        settings.interfaceCopy = c.copy;
        ASSERT_TRUE(SaveFrames(store, {}, settings).saved) << c.name;
        EXPECT_EQ(interfaceBytesOf(folder / "all.qrmlog"), c.bytes) << c.name;
        settings.path = (folder / "selected.qrmlog").string();
        // One default frame is enough, as just the header is examined. Both saving functions must
        // produce the same block.
        ASSERT_TRUE(SaveSelectedFrames({CapturedFrame{}}, {FrameTimeRecord{}}, settings).saved) << c.name;
        EXPECT_EQ(interfaceBytesOf(folder / "selected.qrmlog"), c.bytes) << c.name;
    }
}

TEST(SaveFrames, EmptyStoreWritesNoFile)
{
    const auto folder = orvek::test::makeScratchFolder("save-empty");
    processing::CLogViewStore store;
    store.BeginLoad();
    store.EndLoad();
    const SaveResult saved = SaveFrames(store, {}, settingsFor(folder / "none.qrmlog"));
    EXPECT_FALSE(saved.saved);
    EXPECT_EQ(saved.message, "No frames in buffer");
    EXPECT_FALSE(std::filesystem::exists(folder / "none.qrmlog"));
    // The folder does not exist, yet the message is the one about the buffer: the row count is
    // tested before the file is opened.
    EXPECT_EQ(SaveFrames(store, {}, settingsFor("/nonexistent/folder/x.qrmlog")).message, "No frames in buffer");
}

TEST(SaveFrames, ChosenLogsAreConvertedWithAReport)
{
    const auto folder = orvek::test::makeScratchFolder("convert");
    writeLog(folder / "a.qrmlog", makeFrames(3));
    writeLog(folder / "c.qrmlog", makeFrames(3));
    // Too short to be a log, so its conversion fails.
    std::ofstream(folder / "b.qrmlog", std::ios::binary) << std::string(20, 'x');
    const ConvertReport all =
        ConvertChosenLogFiles({(folder / "c.qrmlog").string(), (folder / "a.qrmlog").string()}, {});
    EXPECT_EQ(all.message, "All 2 file(s) sucessfully converted.");
    EXPECT_FALSE(all.warning);
    EXPECT_TRUE(std::filesystem::exists(folder / "a.txt"));
    // a.txt and c.txt are left over from the first run, and both still count as converted. One
    // failure out of 3 also shows that c.qrmlog was tried after b.qrmlog had failed.
    const ConvertReport failed = ConvertChosenLogFiles(
        {(folder / "a.qrmlog").string(), (folder / "b.qrmlog").string(), (folder / "c.qrmlog").string()}, {});
    EXPECT_EQ(failed.message, "Conversion error in 1 of 3 file(s)!");
    EXPECT_TRUE(failed.warning);
}

TEST(SaveFrames, ClipboardTextReadsBackAsFrames)
{
    const auto frames = makeFrames(3);
    std::vector<CapturedFrame> copied;
    std::vector<FrameTimeRecord> times;
    for (const auto& f : frames) {
        copied.push_back(f.frame);
        times.push_back(f.time);
    }
    // Turns the middle frame into a remote frame, whose type column reads R in CAN text and H once
    // linMode is set.
    copied[1].len = kLenRemote;
    times[1].flags = 0;
    processing::TextLogContext context;
    const std::string can = ClipboardText(copied, times, context, false, 255);
    // rfind with position 0 tests for a prefix: the text has to begin with this header.
    EXPECT_EQ(can.rfind("[F1] Source:\t?Lumora Clip\r\n[--] Frame_Number", 0), 0u) << can;
    EXPECT_NE(can.find("\tR     \t"), std::string::npos);
    context.linMode = true;
    const std::string lin = ClipboardText(copied, times, context, true, 255);
    EXPECT_EQ(lin.rfind("[F1] Source:\t?Lumora Clip -static-\r\n", 0), 0u);
    EXPECT_EQ(lin.find("\tR     \t"), std::string::npos);
    EXPECT_NE(lin.find("\tH     \t"), std::string::npos);

    const auto folder = orvek::test::makeScratchFolder("clip");
    // Written in binary mode, so the line ends of the clipboard text reach the file unchanged and
    // the store reads exactly what would be pasted.
    std::ofstream(folder / "clip.txt", std::ios::binary) << can;
    processing::CLogViewStore store;
    load(store, folder / "clip.txt");
    EXPECT_EQ(store.GetCount(), 3u);
}

}  // namespace
}  // namespace logview
