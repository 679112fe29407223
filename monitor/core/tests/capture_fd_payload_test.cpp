// CAN FD payloads beyond 8 bytes: kept in temporary files for the scrolling
// view, inline for the static view.

#include "core/capture_buffer.h"
#include "core/capture_lock.h"

#include "capture_test_frames.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace captest;
namespace fs = std::filesystem;

// Nine lengths up to 8 and seven beyond it (12 to 64). The seven are the payloads the first test
// expects to find in files.
constexpr uint32_t kFdLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

// Points the system's temporary folder at a fresh folder for the test.
class TempFolder {
public:
    const fs::path& Path() const { return folder_; }
    bool IsEmpty() const { return fs::is_empty(folder_); }

private:
    // The order of these two members matters: members are initialised in declaration order, and
    // the override below is built from this path. Swapped, it would be handed a path that is not
    // there yet.
    fs::path folder_ = orvek::test::makeScratchFolder("tmp");
    orvek::test::TempFolderOverride override_{folder_};
};

// The payload files this process holds open, and their sizes.
std::vector<off_t> OpenPayloadFileSizes()
{
    std::vector<off_t> sizes;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor can be gone by the time its link is read, as with one opened just for the
        // listing. The error code lets such an entry be skipped, where the throwing form would end
        // the test.
        std::error_code error;
        const std::string target = fs::read_symlink(fd.path(), error).string();
        struct stat info { };
        // Linux still shows a path for an open file that has been unlinked, and stat on the
        // descriptor entry reaches the open file itself. That is how a file with no name in the
        // folder can be counted and measured.
        if (!error && target.find("/CF3") != std::string::npos && stat(fd.path().c_str(), &info) == 0)
            sizes.push_back(info.st_size);
    }
    return sizes;
}

// A batch of CAN FD frames as intake hands it over.
struct FdBatch {
    std::vector<CMSG_X> records;
    std::vector<FrameTimeRecord> times;

    void Add(uint32_t id, uint32_t length, uint8_t first)
    {
        records.push_back(Fd(id, length, first));
        // The size is read before the push, so the first frame gets time 0 and number 1, the
        // second time 1000 and number 2.
        times.push_back(
            HardwareTime(int64_t{1000} * times.size(), static_cast<uint32_t>(times.size() + 1), FdFlags(length)));
    }

    void InsertInto(CCaptureBuffer& buffer) const
    {
        std::lock_guard lock(g_captureLock);
        buffer.InsertFramesEx(kRecordCmsgX, sizeof(CMSG_X), reinterpret_cast<const uint8_t*>(records.data()),
                              times.data(), nullptr, nullptr, static_cast<uint32_t>(records.size()));
    }
};

// Every byte of the payload as sent, zeros after it.
void ExpectPayload(const CapturedFrame& frame, uint32_t length, uint8_t first, const std::string& what)
{
    // The whole 64-byte array is compared, so bytes left behind by another frame show up as well
    // as missing ones. A failed ASSERT leaves this helper only, and the calling test carries on.
    for (uint32_t i = 0; i < 64; ++i) {
        const uint8_t expected = i < length ? static_cast<uint8_t>(first + i) : 0;
        ASSERT_EQ(frame.data[i], expected) << what << ", length " << length << ", byte " << i;
    }
}

struct Readback {
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    uint32_t fdCount = 0;
};

Readback ReadAll(CCaptureBuffer& buffer, bool loadPayloads)
{
    Readback out;
    uint32_t count = buffer.GetCount();
    out.frames.resize(count);
    out.times.resize(count);
    // The arrays are sized from GetCount first, because the call fills caller-owned memory for up
    // to count rows. With loadPayloads false, longer payloads come back with just their first 8
    // bytes.
    buffer.GetFrames(0, loadPayloads, out.frames.data(), out.times.data(), nullptr, nullptr, count, &out.fdCount);
    return out;
}

TEST(CaptureFdPayload, EveryLengthReadsBackExactlyAndNoFileIsLeft)
{
    TempFolder temp;
    // Counts are compared with this starting value, so payload files already open in the process
    // do not disturb the result.
    const size_t filesBefore = OpenPayloadFileSizes().size();
    {
        CCaptureBuffer buffer;
        ASSERT_TRUE(buffer.Resize(100, 0));
        // Turning the mode on opens the three files at once, before a frame has arrived.
        buffer.SetMode(true, true);
        EXPECT_EQ(OpenPayloadFileSizes().size(), filesBefore + 3);
        EXPECT_TRUE(temp.IsEmpty()) << "the files have no name in the folder";

        FdBatch batch;
        // The first byte depends on the length, so a payload fetched from the wrong place is
        // noticed: length 12 starts at 36, and length 64 runs from 192 to 255, which just fits a
        // byte.
        for (uint32_t length : kFdLengths)
            batch.Add(0x100 + length, length, static_cast<uint8_t>(length * 3));
        batch.InsertInto(buffer);

        // Loaded with the frames, under the store's lock.
        Readback loaded = ReadAll(buffer, true);
        ASSERT_EQ(loaded.frames.size(), std::size(kFdLengths));
        EXPECT_EQ(loaded.fdCount, 7u) << "only payloads beyond 8 bytes are kept apart";
        for (size_t row = 0; row < loaded.frames.size(); ++row)
            ExpectPayload(loaded.frames[row], kFdLengths[row], static_cast<uint8_t>(kFdLengths[row] * 3), "loaded");

        // Loaded later through the references, by both readers.
        uint32_t count = buffer.GetCount();
        std::vector<FdDataRef> refs(count);
        buffer.GetFdRefs(0, refs.data(), count);
        ASSERT_EQ(count, std::size(kFdLengths));
        // File number 0 marks a frame without a stored payload. Length 8 must give 0 and length 12
        // a real file number.
        for (size_t row = 0; row < count; ++row)
            EXPECT_EQ(refs[row].fileNumber != 0, kFdLengths[row] > 8) << "length " << kFdLengths[row];
        for (bool secondSet : {false, true}) {
            // Fresh frames are read for each pass, so the second reader cannot pass on bytes the
            // first one filled in.
            Readback later = ReadAll(buffer, false);
            buffer.ReadFdPayloads(secondSet, refs.data(), later.times.data(), later.frames.data(), count);
            for (size_t row = 0; row < count; ++row)
                ExpectPayload(later.frames[row], kFdLengths[row], static_cast<uint8_t>(kFdLengths[row] * 3),
                              secondSet ? "second reader" : "first reader");
        }

        buffer.Clear();
        for (off_t size : OpenPayloadFileSizes())
            EXPECT_EQ(size, 0) << "Clear drops the stored payloads";
        // Leaving the mode closes the files and entering it again opens a new three, so the count
        // must return to the start and then rise by 3.
        buffer.SetMode(false, false);
        EXPECT_EQ(OpenPayloadFileSizes().size(), filesBefore);
        buffer.SetMode(true, false);
        EXPECT_EQ(OpenPayloadFileSizes().size(), filesBefore + 3);
    }
    // The inner scope has ended the buffer while the temporary folder is still in place, so this
    // count sees the effect of the destructor alone.
    EXPECT_EQ(OpenPayloadFileSizes().size(), filesBefore) << "destroying the store closes its files";
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(CaptureFdPayload, RotationKeepsEveryPayloadOfTheRingReadable)
{
    TempFolder temp;
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(10, 0));
    buffer.SetMode(true, false);
    FdBatch batch;
    // 95 payloads of 64 bytes are 6080 bytes, while three files of at most 640 bytes hold 1920.
    // The files therefore have to be reused several times within this one batch.
    for (uint32_t i = 0; i < 95; ++i)
        batch.Add(i, 64, static_cast<uint8_t>(i));
    batch.InsertInto(buffer);
    const Readback loaded = ReadAll(buffer, true);
    ASSERT_EQ(loaded.frames.size(), 10u);
    // The ring of 10 keeps frames 85 to 94, and each payload starts with its frame's index, so row
    // 0 starts with byte 85.
    for (uint32_t row = 0; row < 10; ++row)
        ExpectPayload(loaded.frames[row], 64, static_cast<uint8_t>(85 + row), "after rotation");
    for (off_t size : OpenPayloadFileSizes())
        EXPECT_LE(size, 10 * 64) << "files rotate at capacity x 64 bytes";
}

TEST(CaptureFdPayload, PayloadsInUseSurviveLaterFrames)
{
    TempFolder temp;
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(4, 0));
    buffer.SetMode(true, true);
    FdBatch first;
    for (uint32_t i = 0; i < 4; ++i)
        first.Add(i, 48, static_cast<uint8_t>(0x40 + i));
    first.InsertInto(buffer);

    // The pre-trigger hand-off: references taken, payloads read later.
    buffer.BeginUse();
    uint32_t count = 4;
    std::vector<FdDataRef> refs(count);
    buffer.GetFdRefs(0, refs.data(), count);
    Readback handedOff = ReadAll(buffer, false);

    FdBatch later;
    // Forty frames turn the ring of 4 over ten times, so none of the first frames has a row any
    // more. Their payloads can now be reached only through the references.
    for (uint32_t i = 0; i < 40; ++i)
        later.Add(i, 64, 0xEE);
    later.InsertInto(buffer);

    buffer.ReadFdPayloads(true, refs.data(), handedOff.times.data(), handedOff.frames.data(), count);
    for (uint32_t row = 0; row < count; ++row)
        ExpectPayload(handedOff.frames[row], 48, static_cast<uint8_t>(0x40 + row), "handed off");
    // Ends the use begun above. It is reached even if a payload check failed, since those
    // assertions return from the helper only.
    buffer.EndUse();
}

TEST(CaptureFdPayload, WithoutATemporaryFolderFramesKeepTheirFirstBytes)
{
    CCaptureBuffer buffer;
    {
        // The override has to cover SetMode, which is where the files are opened. The frames are
        // inserted after it has ended, and the store still has no files.
        const orvek::test::TempFolderOverride missing("/nonexistent/folder");
        ASSERT_TRUE(buffer.Resize(10, 0));
        buffer.SetMode(true, false);
    }

    FdBatch batch;
    batch.Add(0x1, 24, 1);
    batch.InsertInto(buffer);
    const Readback loaded = ReadAll(buffer, true);
    ASSERT_EQ(loaded.frames.size(), 1u);
    EXPECT_EQ(loaded.fdCount, 0u);
    // Of the 24 bytes sent, 1 to 8 remain and the rest of the array is zero. The time record keeps
    // the full length, so a reader can tell that the payload was longer.
    ExpectPayload(loaded.frames[0], 8, 1, "first bytes");
    EXPECT_EQ(loaded.times[0].flags & kTimeLengthMask, 24);
}

TEST(CaptureFdPayload, TheStaticViewKeepsWholePayloadsInline)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.SetStaticView(true));
    ASSERT_TRUE(buffer.Resize(100, 0));
    buffer.SetMode(true, false);
    EXPECT_EQ(buffer.GetKind(), kStoreRowPerId | kStoreFdPayloads);
    FdBatch batch;
    for (uint32_t length : kFdLengths)
        batch.Add(0x200 + length, length, static_cast<uint8_t>(length));
    batch.InsertInto(buffer);
    const Readback loaded = ReadAll(buffer, true);
    ASSERT_EQ(loaded.frames.size(), std::size(kFdLengths));
    for (size_t row = 0; row < loaded.frames.size(); ++row)
        ExpectPayload(loaded.frames[row], kFdLengths[row], static_cast<uint8_t>(kFdLengths[row]), "static view");
    const Readback header = ReadAll(buffer, false);
    // The last frame has length 64 and starts with 64. Without payload loading only bytes 64 to 71
    // are delivered, even though the store holds all of them.
    ExpectPayload(header.frames.back(), 8, 64, "without payload loading");
}

}  // namespace
