// Reads through the block: walks, look-ups far away and back, reads that
// cross the ends of a block and of the file.
#include <gtest/gtest.h>

#include "log_test_files.h"
#include "processing/file_block_reader.h"
#include "testsupport/test_folders.h"

#include <vector>

namespace processing {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(FileBlockReader, EveryReadGetsTheFilesBytesWhereverTheBlockStood)
{
    const auto path = orvek::test::makeScratchFolder("blocks") / "bytes.bin";
    std::vector<std::uint8_t> bytes(3 * kMiB + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    test::writeFile(path, bytes);

    FileBlockReader file;
    ASSERT_TRUE(file.Open(path));
    struct Read {
        std::uint64_t offset;
        std::size_t size;
    };
    // In order as a walk reads, then look-ups that jump, come back, and
    // cross the end of a look-up's smaller block and of a whole block.
    const Read reads[] = {
        {0, 38},
        {38, 100},
        {kMiB - 10, 38},
        {kMiB + 28, 38},
        {2 * kMiB + 5, 38},
        {100, 38},
        {64 * 1024 + 90, 40},
        {64 * 1024 + 130, 300},
        {2 * kMiB - 20, 5000},
        {3 * kMiB + 62, 38},
        {kMiB / 2, kMiB},
        {5, 1},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.offset);
        std::vector<std::uint8_t> got(read.size);
        ASSERT_TRUE(file.ReadAt(read.offset, got.data(), got.size()));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + std::ptrdiff_t(read.offset)));
    }

    std::uint8_t beyond[64];
    EXPECT_FALSE(file.ReadAt(bytes.size() - 10, beyond, sizeof beyond)) << "the file ends inside the read";
    EXPECT_EQ(file.Load(bytes.size() - 10, sizeof beyond), 10u);
    EXPECT_FALSE(file.ReadAt(bytes.size() + 1000, beyond, 1));

    // Nothing of the block outlives the file.
    ASSERT_TRUE(file.ReadAt(0, beyond, 1));
    std::string message;
    EXPECT_FALSE(file.Open(path.parent_path() / "missing.bin", &message));
    EXPECT_EQ(message, "No such file or directory");
    EXPECT_FALSE(file.ReadAt(0, beyond, 1));
}

}  // namespace
}  // namespace processing
