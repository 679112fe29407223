// The header check and the walk over the record stream, on real files.
#include <gtest/gtest.h>

#include "log_test_files.h"
#include "processing/little_endian.h"
#include "testsupport/test_folders.h"

namespace processing {
namespace {

using test::Walk;
using test::walkLog;
using test::writeFile;

// The defaults describe a header that the check accepts, so headerBytes({}) serves as the valid
// header and a test changes only what it is about. Writing {} for format inside an initializer
// does not select the default here but a ProgramVersion built from empty braces.
struct HeaderShape {
    std::size_t size = kLogHeaderSize;
    ProgramVersion program{8, 73};
    bool magic = true;
    ProgramVersion format{kLogFormatMajor, kLogFormatMinor};
    std::uint32_t headerType = 0;
};

std::vector<std::uint8_t> headerBytes(const HeaderShape& shape)
{
    LogFileHeader h;
    h.recordLength = static_cast<std::uint32_t>(shape.size);
    h.headerType = shape.headerType;
    h.programMajor = shape.program.major;
    h.programMinor = shape.program.minor;
    if (shape.magic)
        h.magic = kLogMagic;
    h.formatMajor = shape.format.major;
    h.formatMinor = shape.format.minor;
    std::vector<std::uint8_t> bytes(shape.size);
    encodeLogFileHeader(h, bytes.data(), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> frameBytes(std::uint32_t seconds)
{
    LogFrameRecord r;
    // The seconds serve as a mark by which tests recognize a frame. Values above 0x7FFFFFFF turn
    // negative, 0xFFFFFFFF into -1, with the same four bytes.
    r.time.seconds = static_cast<std::int32_t>(seconds);
    r.id = 0x123;
    r.len = 8;
    std::vector<std::uint8_t> bytes(kLogFrameRecordSize);
    encodeLogFrameRecord(r, std::span(bytes).first<kLogFrameRecordSize>());
    return bytes;
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::string kNewerMessage =
    "The log file was recorded with a newer\nLumora version: %s (or above)\n\nThis Lumora log file version: "
    "8.23\n(This Lumora version: 8.73)\n\nYou need at least the newer version to process this log file.";

std::string newerMessage(const char* version)
{
    std::string text = kNewerMessage;
    // A plain text replacement, not printf formatting, so version must be spelled as the message
    // shows it: format 9.0 appears as "9.00".
    text.replace(text.find("%s"), 2, version);
    return text;
}

TEST(CheckLogFileHeader, CasesOfTheHeaderCheck)
{
    struct Case {
        const char* what;
        HeaderShape shape;
        std::string message;  // empty: accepted
    };
    // Without the magic the program version decides: 8.22 is accepted, 8.23 and later cases are
    // refused. With it the format version decides, and the major number counts before the minor
    // one, so 7.99 passes a limit of 8.23 while 9.0 does not.
    const Case cases[] = {
        {"old header 8.22", {kLogShortHeaderSize, {8, 22}, false}, ""},
        {"old header 8.23", {kLogShortHeaderSize, {8, 23}, false}, "Inconsistent header without magic."},
        {"old header 9.01", {kLogShortHeaderSize, {9, 1}, false}, "Inconsistent header without magic."},
        {"old header type 1", {kLogShortHeaderSize, {8, 22}, false, {}, 1}, "Header type is not zero."},
        {"new header without magic", {kLogHeaderSize, {8, 22}, false}, ""},
        {"new header without magic 8.73", {kLogHeaderSize, {8, 73}, false}, "Inconsistent header without magic."},
        {"format 8.23", {kLogHeaderSize, {8, 73}, true, {8, 23}}, ""},
        {"format 7.99", {kLogHeaderSize, {8, 73}, true, {7, 99}}, ""},
        {"format 8.24", {kLogHeaderSize, {8, 73}, true, {8, 24}}, newerMessage("8.24")},
        {"format 9.0", {kLogHeaderSize, {8, 73}, true, {9, 0}}, newerMessage("9.00")},
        {"version zero", {kLogHeaderSize, {8, 0}, true}, "Invalid version info in header (zero or ones)."},
        {"version ones", {kLogHeaderSize, {0xFFFFFFFF, 1}, true}, "Invalid version info in header (zero or ones)."},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = headerBytes(c.shape);
        // Starts non-empty, so an accepted header is also shown to clear the message.
        std::string message = "stale";
        EXPECT_EQ(CheckLogFileHeader(bytes.data(), bytes.size(), &message, test::kRunningVersion), c.message.empty())
            << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }

    std::vector<std::uint8_t> wrongMagic = headerBytes({});
    // Offset 1893 is where the encoded long header holds its magic. A wrong value is refused with
    // its own message, unlike a missing one, which old program versions may have.
    le::putU32(wrongMagic.data() + 1893, 0x12345678);
    std::string message;
    EXPECT_FALSE(CheckLogFileHeader(wrongMagic.data(), wrongMagic.size(), &message, test::kRunningVersion));
    EXPECT_EQ(message, "Wrong magic in header.");

    std::vector<std::uint8_t> notAHeader = headerBytes({});
    // The record type is the first field. Bytes of another type, or no bytes at all, count as a
    // caller's error and get the internal message instead of a complaint about the file.
    le::putU16(notAHeader.data(), kLogRecordPause);
    EXPECT_FALSE(CheckLogFileHeader(notAHeader.data(), notAHeader.size(), &message, test::kRunningVersion));
    EXPECT_EQ(message, "CheckLogFileHeader: internal error.");
    EXPECT_FALSE(CheckLogFileHeader(nullptr, 0, &message, test::kRunningVersion));
    EXPECT_EQ(message, "CheckLogFileHeader: internal error.");
}

class LogWalk : public ::testing::Test {
protected:
    Walk walkBytes(const std::vector<std::uint8_t>& bytes)
    {
        writeFile(file_, bytes);
        return walkLog(file_);
    }
    std::filesystem::path file_ = orvek::test::makeScratchFolder("walk") / "log.qrmlog";
};

TEST_F(LogWalk, HeadersOfBothFormsAreTaggedAsReadersHandleThem)
{
    // headerBytes sets no record type of its own, so the long-header type expected below comes
    // from the reader, which puts it both in the record's type and in the first two bytes it hands
    // out.
    const Walk walk = walkBytes(
        joined({headerBytes({kLogShortHeaderSize, {8, 22}, false}), frameBytes(1), headerBytes({}), frameBytes(2)}));
    ASSERT_EQ(walk.end, LogReadResult::End) << walk.message;
    ASSERT_EQ(walk.records.size(), 4u);
    EXPECT_EQ(walk.records[0].type, kLogRecordHeader);
    EXPECT_EQ(walk.records[0].bytes.size(), kLogShortHeaderSize);
    EXPECT_EQ(walk.records[2].type, kLogRecordLongHeader);
    EXPECT_EQ(le::getU16(walk.records[2].bytes.data()), kLogRecordLongHeader);
    EXPECT_EQ(decodeLogFrameRecord(walk.records[3].first<kLogFrameRecordSize>()).time.seconds, 2);
}

TEST_F(LogWalk, FrameRecordBytesAreNeverTakenForASize)
{
    // Seconds of 0xFFFFFFFF where other records have their size field.
    const Walk walk = walkBytes(joined({headerBytes({}), frameBytes(0xFFFFFFFF), frameBytes(7)}));
    // Taken as a size, 0xFFFFFFFF would exceed the limit of 10000 and end the walk with "Bad
    // header length".
    ASSERT_EQ(walk.end, LogReadResult::End) << walk.message;
    ASSERT_EQ(walk.records.size(), 3u);
    EXPECT_EQ(decodeLogFrameRecord(walk.records[2].first<kLogFrameRecordSize>()).time.seconds, 7);
}

TEST_F(LogWalk, StopsWithTheMessageOfEachFault)
{
    auto withType = [](std::uint16_t type, std::uint32_t size) {
        std::vector<std::uint8_t> bytes(std::max<std::size_t>(size, kLogFrameRecordSize));
        le::putU16(bytes.data(), type);
        le::putU32(bytes.data() + 2, size);
        return bytes;
    };
    // The size field is a valid 38, so only the position in front of any header is at fault.
    std::vector<std::uint8_t> fdFirst(kLogFrameRecordSize);
    le::putU16(fdFirst.data(), kLogRecordFdFrame);
    le::putU32(fdFirst.data() + 2, 38);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
        std::size_t records;
    };
    // Except for the two cases about the start of the file, one valid header precedes the faulty
    // record. The count is therefore 1 or 0, and the faulty record is not handed out. Sizes meet
    // two limits: 10001 fails the first as a bad length, while 6000 passes it and is then refused
    // with the message for unknown types.
    const Case cases[] = {
        {"frame first", frameBytes(1), "File does not start with a log file header (type=0).", 0},
        {"CAN FD frame first", fdFirst, "File does not start with a log file header (type=16).", 0},
        {"size above 10000", joined({headerBytes({}), withType(kLogRecordPause, 10001)}), "Bad header length", 1},
        {"header of odd length", joined({headerBytes({}), withType(kLogRecordHeader, 2000)}),
         "Unexpected header length (2000).", 1},
        {"unknown type", joined({headerBytes({}), withType(9, 38)}), "Unknown header/packet type: 9", 1},
        {"record below its size", joined({headerBytes({}), withType(kLogRecordStatistics, 100)}),
         "Unknown header/packet type: 4", 1},
        {"record above 5000", joined({headerBytes({}), withType(kLogRecordPause, 6000)}),
         "Unknown header/packet type: 5", 1},
        {"refused header", joined({headerBytes({}), headerBytes({kLogHeaderSize, {8, 73}, true, {8, 24}})}),
         newerMessage("8.24"), 1},
    };
    for (const Case& c : cases) {
        const Walk walk = walkBytes(c.bytes);
        EXPECT_EQ(walk.end, LogReadResult::Error) << c.what;
        EXPECT_EQ(walk.message, c.message) << c.what;
        EXPECT_EQ(walk.records.size(), c.records) << c.what;
    }
}

TEST_F(LogWalk, TruncatedFilesReportTheCounts)
{
    // The 20 zero bytes read as the start of a frame record, type 0, which needs 38. The complete
    // frame before them is still delivered.
    Walk walk = walkBytes(joined({headerBytes({}), frameBytes(1), std::vector<std::uint8_t>(20)}));
    EXPECT_EQ(walk.end, LogReadResult::Truncated);
    EXPECT_EQ(walk.message, "Unexpected end of file / file truncated [1] (read size: 20/38)");
    EXPECT_EQ(walk.records.size(), 2u);

    std::vector<std::uint8_t> cutHeader = headerBytes({});
    // A header is read in two steps, [1] for the first 38 bytes and [2] for the rest: 1000 - 38 =
    // 962 bytes are there of the 2055 still wanted.
    cutHeader.resize(1000);
    walk = walkBytes(cutHeader);
    EXPECT_EQ(walk.end, LogReadResult::Truncated);
    EXPECT_EQ(walk.message, "Unexpected end of file / file truncated [2] (read size: 962/2055)");
}

TEST_F(LogWalk, LongFilesWalkWholeWithRecordsOfEverySize)
{
    // Megabytes of frames with statistics records and headers in between,
    // so that records of every size lie across the reader's read-ahead,
    // and a record cut short at the end.
    std::vector<std::uint8_t> statistics(kLogStatisticsRecordSize);
    le::putU16(statistics.data(), kLogRecordStatistics);
    le::putU32(statistics.data() + 2, kLogStatisticsRecordSize);
    const std::vector<std::uint8_t> header = headerBytes({});
    constexpr std::uint32_t kFrames = 80000;
    std::vector<std::uint8_t> bytes = header;
    for (std::uint32_t n = 0; n < kFrames; ++n) {
        const std::vector<std::uint8_t> frame = frameBytes(n);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        // True for n = 0 as well, hence the + 1 in the expected count: 80000 / 997 = 80, plus 1 is
        // 81. For headers 80000 / 9973 = 8, plus 1 for n = 0 and 1 for the header that opens the
        // file, is 10.
        if (n % 997 == 0)
            bytes.insert(bytes.end(), statistics.begin(), statistics.end());
        if (n % 9973 == 0)
            bytes.insert(bytes.end(), header.begin(), header.end());
    }
    bytes.resize(bytes.size() + 20);
    std::vector<std::uint8_t> handedHeader = header;
    // The reader hands out long headers with their type replaced, so the expected bytes need the
    // same change.
    le::putU16(handedHeader.data(), kLogRecordLongHeader);

    const Walk walk = walkBytes(bytes);
    EXPECT_EQ(walk.end, LogReadResult::Truncated);
    EXPECT_EQ(walk.message, "Unexpected end of file / file truncated [1] (read size: 20/38)");
    EXPECT_EQ(walk.count(kLogRecordStatistics), kFrames / 997 + 1);
    EXPECT_EQ(walk.count(kLogRecordLongHeader), kFrames / 9973 + 2);
    // Runs in step with the n given to frameBytes, so a lost, repeated or misplaced frame fails at
    // once. The comparison after the loop catches frames missing at the end.
    std::uint32_t seconds = 0;
    for (const auto& record : walk.records) {
        if (record.type == kLogRecordLongHeader)
            ASSERT_EQ(record.bytes, handedHeader);
        else if (record.type == kLogRecordStatistics)
            ASSERT_EQ(record.bytes, statistics);
        else
            ASSERT_EQ(decodeLogFrameRecord(record.first<kLogFrameRecordSize>()).time.seconds,
                      static_cast<std::int32_t>(seconds++));
    }
    EXPECT_EQ(seconds, kFrames);
}

TEST_F(LogWalk, PicksUpWhatAWriterAppendsLater)
{
    const std::vector<std::uint8_t> frame = frameBytes(5);
    // Only 10 of the frame's 38 bytes are there at first, as when a reader meets a record that is
    // still being written.
    writeFile(file_, joined({headerBytes({}), std::vector<std::uint8_t>(frame.begin(), frame.begin() + 10)}));
    LogRecordReader reader(test::kRunningVersion);
    ASSERT_TRUE(reader.Open(file_));
    ASSERT_EQ(reader.Next(), LogReadResult::Record);
    EXPECT_EQ(reader.Next(), LogReadResult::Truncated);

    writeFile(file_, std::vector<std::uint8_t>(frame.begin() + 10, frame.end()), true);
    ASSERT_EQ(reader.Next(), LogReadResult::Record);
    // After a truncated read the reader returns the record whole, with the offset of its first
    // byte, instead of continuing behind the 10 bytes it had seen.
    EXPECT_EQ(reader.Record().offset, kLogHeaderSize);
    EXPECT_EQ(decodeLogFrameRecord(reader.Record().first<kLogFrameRecordSize>()).time.seconds, 5);
    EXPECT_EQ(reader.Next(), LogReadResult::End);

    // End is not final either: data appended afterwards is picked up by the next call.
    writeFile(file_, frameBytes(6), true);
    ASSERT_EQ(reader.Next(), LogReadResult::Record);
    EXPECT_EQ(decodeLogFrameRecord(reader.Record().first<kLogFrameRecordSize>()).time.seconds, 6);
}

TEST_F(LogWalk, FramingRulesCutRecordsWithoutJudgingThem)
{
    auto record = [](std::uint16_t type, std::uint32_t size) {
        // A size field of 20 still gets 38 bytes here, so the last record fails because of its
        // size field and not because the file ends too early.
        std::vector<std::uint8_t> bytes(std::max<std::size_t>(size, kLogFrameRecordSize));
        le::putU16(bytes.data(), type);
        le::putU32(bytes.data() + 2, size);
        return bytes;
    };
    // A frame before any header, an unknown type, a record too big to hold.
    writeFile(file_, joined({frameBytes(1), record(9, 50), record(kLogRecordPause, 20000), frameBytes(2),
                             record(kLogRecordPause, 20)}));
    LogRecordReader reader(test::kRunningVersion, LogWalkRules::Framing);
    ASSERT_TRUE(reader.Open(file_));
    std::vector<std::pair<std::uint16_t, std::size_t>> seen;
    // A record too big to hold comes without bytes and is noted with size 0. Its 20000 bytes are
    // still skipped as a whole, since the frame behind it is found.
    while (reader.Next() == LogReadResult::Record)
        seen.emplace_back(reader.Record().type, reader.Record().bytes ? reader.Record().size : 0);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint16_t, std::size_t>>{{0, 38}, {9, 50}, {5, 0}, {0, 38}}));
    // The loop has already received one Error; this second call shows that the reader stays in
    // that state.
    EXPECT_EQ(reader.Next(), LogReadResult::Error);
    EXPECT_EQ(reader.Message(), "Bad header length");  // a size field below 38
}

}  // namespace
}  // namespace processing
