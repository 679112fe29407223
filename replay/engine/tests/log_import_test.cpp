/*
 * Checks how a log import turns binary and text CAN logs into play frames, identifier statistics,
 * header text and messages. Small builders encode single records as byte vectors, the fixture
 * joins them into a file in its scratch folder, and the import result is compared with what went
 * in. The same builders make the well-formed logs and those with altered sizes, types or ends, so
 * a change to a builder shifts the expectations of several tests. The last test converts a binary
 * log to text and compares the imports of both.
 */
#include <csignal>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "processing/log_records.h"
#include "processing/log_to_text.h"
#include "replay/log_import.h"
#include "test_logs.h"
#include "testsupport/test_folders.h"

namespace replay {
namespace {

using namespace processing;
using Bytes = std::vector<std::uint8_t>;

Bytes headerRecord(std::uint32_t bitrateWord = 2, std::int32_t net = 7)
{
    LogFileHeader header;
    header.bitrateWord = bitrateWord;
    header.bitrateText = "500.0";
    header.netNumber = net;
    Bytes bytes(kLogHeaderSize);
    encodeLogFileHeader(header, bytes.data(), bytes.size());
    return bytes;
}

// Data byte i is 0xA0 + i, so a checked byte tells its own position: data()[7] must be 0xA7. The
// len byte goes in unmasked, which lets callers add marks above the length code, as in 0x28. The
// record keeps its fixed size even when flags hold kTimeFd and len promises more than 8 bytes.
Bytes classicRecord(std::uint32_t id, std::uint8_t len, std::uint16_t flags, std::int32_t seconds = 100,
                    std::uint16_t ms = 2, std::uint16_t us = 3)
{
    LogFrameRecord r;
    r.time = {seconds, ms, us, flags, 0, 0, 1};
    r.id = id;
    r.len = len;
    for (std::size_t i = 0; i < r.data.size(); ++i)
        r.data[i] = static_cast<std::uint8_t>(0xA0 + i);
    Bytes bytes(kLogFrameRecordSize);
    encodeLogFrameRecord(r, std::span<std::uint8_t, kLogFrameRecordSize>(bytes.data(), kLogFrameRecordSize));
    return bytes;
}

// Data bytes count from 1, so a zero read back means filling and not record content. The low bits
// of flags carry the data length beside the kTimeFd marks, for example 32 with len 13 or 64 with
// len 15; callers keep the two in step.
Bytes fdRecord(std::uint32_t id, std::uint8_t len, std::uint16_t flags)
{
    LogFdFrameRecord r;
    r.time = {200, 0, 0, flags, 0, 0, 1};
    r.id = id;
    r.len = len;
    for (std::size_t i = 0; i < r.data.size(); ++i)
        r.data[i] = static_cast<std::uint8_t>(i + 1);
    // Encoding needs room for the largest record, and the returned size then trims the vector.
    // With len 15 the record has 34 bytes of fields and 64 of data, 98 together.
    Bytes bytes(kLogFdFrameMaxSize);
    bytes.resize(
        encodeLogFdFrameRecord(r, std::span<std::uint8_t, kLogFdFrameMaxSize>(bytes.data(), kLogFdFrameMaxSize)));
    return bytes;
}

// A non-frame record of the given type and stated size (the bytes may be fewer).
Bytes otherRecord(std::uint16_t type, std::uint32_t size, std::size_t actual)
{
    // The type and size fields take bytes 0 to 5, so six bytes must exist while they are written,
    // even if the caller asks for fewer. The resize below cuts to the wanted length.
    Bytes bytes(std::max<std::size_t>(actual, 6), 0);
    bytes[0] = static_cast<std::uint8_t>(type);
    bytes[1] = static_cast<std::uint8_t>(type >> 8);
    // Little-endian: a size of 20000 (0x4E20) is stored as 20 4E 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    bytes.resize(actual);
    return bytes;
}

ImportResult import(const QString& path)
{
    return importLog(path);
}

class LogImport : public ::testing::Test {
protected:
    // Joins the records without separators, since the stated size of one record leads to the next.
    // An existing file of that name is truncated, and the stream closes on return, so the bytes
    // are written out before the import opens the path.
    QString write(const std::string& name, const std::vector<Bytes>& records)
    {
        const auto path = folder_ / name;
        std::ofstream out(path, std::ios::binary);
        for (const Bytes& r : records)
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        return QString::fromStdString(path.string());
    }
    QString writeText(const std::string& name, const std::string& text)
    {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path.string());
    }
    std::filesystem::path folder_ = orvek::test::makeScratchFolder("import");
};

TEST_F(LogImport, BinaryFramesTakeTheirFieldsFromTheRecords)
{
    // Length code 13 means 32 bytes in CAN FD, matching the 32 in the low bits. In the frame's
    // len, 0x80 for CAN FD, 0x10 for no bitrate switch and the code 0x0D add up to 0x9D.
    const std::uint16_t fd = kTimeFd | kTimeFdNoBitrateSwitch | 32;
    const ImportResult r =
        import(write("a.qrmlog", {headerRecord(), classicRecord(0x123, 0x28, kTimeHardware), fdRecord(0x456, 13, fd),
                                  fdRecord(kLogIdFlag29Bit | 0x789, 13, fd | kTimeFdLastReservedFF),
                                  classicRecord(kLogIdFlagEvent | 3, 2, 0), classicRecord(0x3A, 0x3A, 0),
                                  classicRecord(0x0C, 0x0C, 0)}));
    // Six records follow the header, but the event stays out of the frames, which leaves five.
    ASSERT_EQ(r.log.frames().size(), 5u);
    const ReplayFrame& classic = r.log.frames()[0];
    EXPECT_EQ(classic.len, 0x08);  // trigger mark cut off
    EXPECT_EQ(classic.timeUs, 100 * 1000000LL + 2000 + 3);
    EXPECT_EQ(classic.data()[7], 0xA7);

    const ReplayFrame& fdFrame = r.log.frames()[1];
    EXPECT_EQ(fdFrame.len, 0x9D);
    EXPECT_EQ(fdFrame.dataLength, 32);
    EXPECT_EQ(fdFrame.data()[31], 32);
    EXPECT_EQ(fdFrame.id, 0x456u);
    EXPECT_EQ(fdFrame.timeUs, 200 * 1000000LL);  // no microseconds without the flag
    // The kTimeFdLastReservedFF mark of the record turns into kIdFlagEsi in the frame's
    // identifier. The statistics below are keyed without that flag.
    EXPECT_EQ(r.log.frames()[2].id, kIdFlagEsi | kIdFlag29Bit | 0x789);

    EXPECT_EQ(r.log.frames()[3].len, 0x1A);  // a remote request of code 10
    EXPECT_EQ(r.log.frames()[3].dataLength, 0);
    // A classic length code above 8 keeps its value in len but carries 8 bytes of data.
    EXPECT_EQ(r.log.frames()[4].len, 0x0C);
    EXPECT_EQ(r.log.frames()[4].dataLength, 8);

    // The event is counted for the table but never played.
    ASSERT_TRUE(r.statistics.count(kIdFlagEvent | 3));
    EXPECT_EQ(r.statistics.at(kIdFlag29Bit | 0x789).fd, 1u);
    EXPECT_EQ(r.statistics.at(0x456).fdNoBrs, 1u);
    EXPECT_EQ(r.statistics.at(0x3A).remote, 1u);
    EXPECT_TRUE(r.log.hasFd());
    EXPECT_TRUE(r.log.framesOwnBlocks());
    EXPECT_TRUE(r.log.headerText.contains("[--] Lumora Logfile Header (Rewynd) (created)"))
        << r.log.headerText.toStdString();
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.headerRecord.size(), kHeaderRecordSize);
}

TEST_F(LogImport, TheFirstRecordOfAnotherTypeIsTheHeader)
{
    Bytes second = headerRecord(4, 9);
    ImportResult r =
        import(write("late.qrmlog", {classicRecord(1, 1, 0), headerRecord(6, 5), second, classicRecord(2, 1, 0)}));
    // Frame records count before and after the header; the first record of another type supplies
    // the header. Byte 77 is the low byte of the net number, so 5 means the first header was kept
    // and 9 would mean the second.
    EXPECT_EQ(r.log.frames().size(), 2u);
    EXPECT_EQ(r.headerRecord[77], 5);  // the second header is passed over

    // Without a header, a CAN FD record in first place becomes the header.
    r = import(
        write("nohead.qrmlog", {classicRecord(1, 1, 0), fdRecord(2, 8, kTimeFd | 8), fdRecord(3, 8, kTimeFd | 8)}));
    // Three records give two frames: the CAN FD record 2 is used up as the header, so index 1 is
    // record 3.
    ASSERT_EQ(r.log.frames().size(), 2u);
    EXPECT_EQ(r.log.frames()[1].id, 3u);
    EXPECT_EQ(r.log.headerText, "unsupported header type");
}

TEST_F(LogImport, HostileRecordsNeverReadBeyondTheirBytes)
{
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        std::size_t frames;
    };
    Bytes shortFd = fdRecord(5, 15, kTimeFd | 64);
    shortFd.resize(40);  // states 64 bytes but holds 6
    // The size field starts at byte 2, and both 98 and 40 fit into its low byte, so this one write
    // restates the record size. The length code still asks for 64 bytes.
    shortFd[2] = 40;
    // A stated size below 38 stops the walk, and one past the end of the file leaves nothing to
    // read. A header of 20000 bytes is stepped over when the file has them, so the frame behind it
    // counts. When the file ends earlier, the following record is swallowed as header bytes and no
    // frame is left.
    const Case cases[] = {
        {"size below 38 ends the walk",
         {headerRecord(), classicRecord(1, 1, 0), otherRecord(3, 5, 38), classicRecord(2, 1, 0)},
         1},
        {"size 0", {headerRecord(), otherRecord(4, 0, 38), classicRecord(2, 1, 0)}, 0},
        {"huge size is passed over", {headerRecord(), otherRecord(4, 0xFFFFFFFF, 38), classicRecord(2, 1, 0)}, 0},
        {"oversized header", {otherRecord(1, 20000, 20000), classicRecord(2, 1, 0)}, 1},
        {"file ends inside an oversized header", {otherRecord(1, 20000, 38), classicRecord(2, 1, 0)}, 0},
        {"CAN FD record beyond 1835", {headerRecord(), otherRecord(16, 1900, 1900), classicRecord(2, 1, 0)}, 1},
        {"CAN FD record shorter than its length", {headerRecord(), shortFd}, 1},
        {"file ends inside a record", {headerRecord(), classicRecord(1, 1, 0), otherRecord(16, 98, 50)}, 1},
        {"type-0 CAN FD record with 64 bytes", {headerRecord(), classicRecord(9, 15, kTimeFd)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult r = import(write("hostile.qrmlog", c.records));
        EXPECT_EQ(r.log.frames().size(), c.frames);
    }
    // The 40 bytes of the record leave 6 for data after 34 bytes of fields. These arrive as 1 to
    // 6, and the rest of the 64 must read as zero, not as bytes from elsewhere.
    const ImportResult shortRecord = import(write("short.qrmlog", {headerRecord(), shortFd}));
    const ReplayFrame& f = shortRecord.log.frames().at(0);
    EXPECT_EQ(f.dataLength, 64);
    EXPECT_EQ(f.data()[5], 6);
    EXPECT_EQ(f.data()[6], 0);
    EXPECT_EQ(f.data()[63], 0);
    // The classic layout has room for 8 data bytes. Length code 15 asks for 64, so byte 8 must
    // already be a filled-in zero.
    const ImportResult type0 = import(write("type0fd.qrmlog", {headerRecord(), classicRecord(9, 15, kTimeFd)}));
    EXPECT_EQ(type0.log.frames().at(0).data()[7], 0xA7);
    EXPECT_EQ(type0.log.frames().at(0).data()[8], 0);
}

TEST_F(LogImport, DamagedLogsAreReadWithinTheirBytes)
{
    // Every byte of a small log set to values that matter to the framing:
    // sizes, types and lengths that point anywhere. Under the address
    // sanitizer a read beyond a record or the file shows at once.
    std::vector<Bytes> records{headerRecord(), classicRecord(1, 8, kTimeFd), fdRecord(2, 15, kTimeFd | 64),
                               otherRecord(3, 58, 58), classicRecord(kLogIdFlagEvent | 1, 2, 0)};
    Bytes file;
    for (const Bytes& r : records)
        file.insert(file.end(), r.begin(), r.end());
    const std::size_t header = kLogHeaderSize;
    std::vector<std::size_t> positions;
    // Bytes 0 to 5 of the header are its type and size, which decide where the next record starts.
    // Skipping the rest of the header keeps the number of imports down.
    for (std::size_t i = 0; i < 8; ++i)
        positions.push_back(i);
    for (std::size_t i = header; i < file.size(); ++i)
        positions.push_back(i);
    for (const std::size_t position : positions) {
        // 0x25 is 37, one below the smallest accepted record size of 38, and 0x10 is 16, the type
        // of CAN FD records.
        for (const std::uint8_t value : {0x00, 0x01, 0x10, 0x25, 0x80, 0xFF}) {
            Bytes damaged = file;
            damaged[position] = value;
            const ImportResult r = import(write("damaged.qrmlog", {damaged}));
            for (const ReplayFrame& f : r.log.frames())
                ASSERT_LE(f.dataLength, 64) << position;
        }
    }
    // Cut anywhere.
    for (std::size_t length = header - 40; length < file.size(); ++length) {
        const ImportResult r = import(write("cut.qrmlog", {Bytes(file.begin(), file.begin() + long(length))}));
        // The lengths start 40 bytes short of the full header, so the first files end inside it.
        // The set holds three frame records, one of them an event, so no cut can yield more than 3
        // frames.
        ASSERT_LE(r.log.frames().size(), 3u);
    }
}

TEST_F(LogImport, FileNamesAndUnreadableFiles)
{
    // The upper-case ending is not taken for a text log, although log.txt is: the comparison minds
    // the case. In the next import the ending counts even without a dot before it.
    ImportResult r = import(write("upper.TXT", {}));
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].text, "Unknown file type " + r.log.dataFilePath);
    EXPECT_EQ(r.messages[1].text, "No CAN frames loaded!");
    EXPECT_EQ(r.messages[1].kind, ImportMessage::Kind::Information);

    r = import(write("nodotqrmlog", {headerRecord(), classicRecord(1, 1, 0)}));
    EXPECT_EQ(r.log.frames().size(), 1u);
    EXPECT_TRUE(r.messages.empty());

    r = import(QString::fromStdString((folder_ / "missing.qrmlog").string()));
    ASSERT_FALSE(r.messages.empty());
    EXPECT_TRUE(r.messages[0].text.startsWith("Cannot read file "));
    EXPECT_EQ(r.messages.back().text, "No CAN frames loaded!");

    r = import(write("events.qrmlog", {headerRecord(), classicRecord(kLogIdFlagEvent | 1, 0, 0)}));
    EXPECT_EQ(r.messages.back().text, "No CAN frames loaded!");
}

TEST_F(LogImport, AbortKeepsWhatWasRead)
{
    // A pipe lets the import run past its quiet 300 ms in the middle of the
    // file; the first progress check then answers Abort.
    const auto fifo = folder_ / "slow.qrmlog";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Once the aborted import closes its end of the pipe, a further write would raise SIGPIPE and
    // end the process. With the signal ignored the write fails instead, put returns false and the
    // second loop stops.
    std::signal(SIGPIPE, SIG_IGN);
    // Opening a pipe blocks until its other end is opened too, so the writer needs its own thread.
    // It holds fifo by reference and must be joined, so nothing between here and the join may
    // leave the test early.
    std::thread writer([&fifo] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const auto put = [fd](const Bytes& b) { return ::write(fd, b.data(), b.size()) == ssize_t(b.size()); };
        put(headerRecord());
        for (int i = 0; i < 50; ++i)
            put(classicRecord(static_cast<std::uint32_t>(i), 8, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (int i = 0; i < 50 && put(classicRecord(static_cast<std::uint32_t>(i), 8, 0)); ++i) { }
        ::close(fd);
    });
    int calls = 0;
    ImportCallbacks callbacks;
    // Returning false asks for the abort. The first call evaluates 1 > 1 and gives false; a second
    // call would answer true, and the count checked below shows that it does not come.
    callbacks.progress = [&calls](int, int) { return ++calls > 1; };
    const ImportResult r = importLog(QString::fromStdString(fifo.string()), callbacks);
    writer.join();
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(r.log.frames().size(), 50u);
    EXPECT_LT(r.log.frames().size(), 100u);
    EXPECT_TRUE(r.log.headerText.contains("[--] Lumora Logfile Header (Rewynd) (created)"));
}

TEST_F(LogImport, TextLinesAndTheirAttributes)
{
    // The line of column titles ends the header, and the line after it is skipped. The identifier
    // stands in decimal and again in hex (291 and 123), followed by attributes, length and data
    // bytes. Five numbered lines give four frames, as the one marked E is an event; the bracketed
    // last line gives none.
    const std::string text =
        "[--] Lumora Logfile Header\r\n"
        "[C1] Net number:                \t42\r\n"
        "[C2] Bitrate:                   \t500.0\r\n"
        "Num\tT\tTime\tms\r\n"
        "ignored line after the titles\r\n"
        "           1\t \t23:59:59\t998.500\t0.0\t\t      291\t123\t \t8\t11\t22\t33\t44\t55\t66\t77\t88\r\n"
        "           2\t \t23:59:59\t999\t0.0\t\t        5\t5\tF -B\t13\t01\t02\r\n"
        "           3\t \t00:00:00\t001\t0.0\t\t       16\t10\tR F\t4\r\n"
        "           4\t \t00:00:01\t000\t0.0\t\t        1\t1\tE\t2\t01\t02\r\n"
        "           5\t \t00:00:00\t500\t0.0\t\t   123456\t1E240\tL P\t2\tAB\tzz\r\n"
        "[X] a record line\t1\t2\t3\t4\t5\t6\t7\t8\t9\r\n";
    const ImportResult r = import(writeText("log.txt", text));
    ASSERT_EQ(r.log.frames().size(), 4u);
    const auto& f = r.log.frames();
    EXPECT_EQ(f[0].id, 291u);
    EXPECT_EQ(f[0].timeUs, (23 * 3600 + 59 * 60 + 59) * 1000000LL + 998500);
    // CAN FD has no frame of 13 bytes, so the code is the next larger one, 10 for 16 bytes. F
    // gives 0x80 and -B gives 0x10. dataLength keeps the 13 of the text, and the bytes the line
    // does not list are zero.
    EXPECT_EQ(f[1].len, 0x80 | 0x10 | 10);
    EXPECT_EQ(f[1].dataLength, 13);
    EXPECT_EQ(f[1].data()[1], 2);
    EXPECT_EQ(f[1].data()[12], 0);
    EXPECT_EQ(f[2].len, 0x14);  // remote request: R wins over F
    EXPECT_EQ(f[2].timeUs, 24 * 3600 * 1000000LL + 1000);  // past midnight
    EXPECT_EQ(f[3].id, kIdFlag29Bit | 123456);  // P only with F
    EXPECT_EQ(f[3].data()[0], 0xAB);
    EXPECT_EQ(f[3].data()[1], 0);
    // The event before it stands at 00:00:01, half a second later. So small a step back keeps the
    // day already reached, giving 24 h + 0.5 s; taking it for another midnight would put the frame
    // a day too late.
    EXPECT_EQ(f[3].timeUs, 24 * 3600 * 1000000LL + 500000);  // back within the hour: not corrected
    EXPECT_TRUE(r.statistics.count(kIdFlagEvent | 1));
    EXPECT_EQ(r.log.headerText, "[--] Lumora Logfile Header\n[C1] Net number:                \t42\n"
                                "[C2] Bitrate:                   \t500.0\n");

    // Without a line of column titles the whole text is header.
    const ImportResult onlyHeader = import(writeText("head.txt", "a\r\nb\tc\r\n"));
    EXPECT_EQ(onlyHeader.log.headerText, "a\nb\tc\n");
    EXPECT_TRUE(onlyHeader.log.frames().empty());
}

TEST_F(LogImport, TheMonitorsTextOfALogReadsBackToTheSameFrames)
{
    // The broken second and the gaps of 1500 and 2000001 µs show whether the text keeps single
    // microseconds.
    const std::int64_t t0 = 1700000000LL * 1000000 + 123456;
    std::vector<test::LoggedFrame> frames{
        test::classicFrame(0x123, {1, 2, 3}, t0),
        test::fdFrame(0x456, std::vector<std::uint8_t>(20, 0x5A), t0 + 1500),
        test::classicFrame(VYLAN_IDFLAG_29BIT | 0x1ABCDEF, {9}, t0 + 2000001),
    };
    frames[1].noBitrateSwitch = true;
    const std::string log = test::writeMonitorLog((folder_ / "round").string(), frames);
    ASSERT_FALSE(log.empty());
    const LogToTextResult text = ConvertLogToText(log, (folder_ / "round.txt").string(), LogToTextOptions{});
    ASSERT_TRUE(text.converted) << text.message;

    const ImportResult binary = import(QString::fromStdString(log));
    const ImportResult fromText = import(QString::fromStdString(text.destination));
    ASSERT_EQ(binary.log.frames().size(), 3u);
    ASSERT_EQ(fromText.log.frames().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const ReplayFrame& a = binary.log.frames()[i];
        const ReplayFrame& b = fromText.log.frames()[i];
        EXPECT_EQ(a.id, b.id) << i;
        EXPECT_EQ(a.len, b.len) << i;
        ASSERT_EQ(a.dataLength, b.dataLength) << i;
        EXPECT_TRUE(std::equal(a.data(), a.data() + a.dataLength, b.data())) << i;
        // The text gives the time of day and the binary record a running count of seconds, so the
        // two imports agree in the distance from their first frame, not in the time itself.
        EXPECT_EQ(a.timeUs - binary.log.frames()[0].timeUs, b.timeUs - fromText.log.frames()[0].timeUs) << i;
    }
}

}  // namespace
}  // namespace replay
