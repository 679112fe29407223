// ID description files loaded into the map and looked up.
#include <gtest/gtest.h>

#include <fstream>

#include "processing/id_description_map.h"
#include "testsupport/test_folders.h"

namespace processing {
namespace {

namespace fs = std::filesystem;

class IdDescriptionMapTest : public ::testing::Test {
protected:
    std::string file(const std::string& content)
    {
        const fs::path path = orvek::test::makeScratchFolder() / "ids.txt";
        // The unnamed stream closes at the end of this statement, so the content is on disk before
        // the caller loads the path.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    CIdDescriptionMap map_;
};

TEST_F(IdDescriptionMapTest, DescriptionsByIdentifierKindAndFrameType)
{
    // The title row is skipped. 0x100 and 256 are the same identifier, and the first of two equal
    // data rows wins, while the remote row stands apart. 3000 leaves the 29-bit column blank but
    // exceeds 2047, so it counts as 29-bit. "010" is read as octal 8.
    const std::string path = file("Id\t29\tRTR\tDescription\n"
                                  "0x100\t0\t1\tRemote of 100\n"
                                  "256\tfalse\t0\tFirst data text\n"
                                  "0x100\t0\t0\tSecond data text\n"
                                  "3000\t\t \tEleven bit above 2047\n"
                                  "0x18FF1234\tTRUE\t0\tExtended\r\n"
                                  "0x7FF\t1\t0\t29-bit 7FF\n"
                                  "010\t0\t0\tOctal eight\n"
                                  "0x20000000\t1\t0\tToo large\n"
                                  "0x12\t0\t0\t\n"
                                  "zz\t0\t0\tNot a number\n"
                                  "0x13\t0\n");
    ASSERT_TRUE(map_.Load(path));
    EXPECT_EQ(map_.GetFileName(), path);
    // The remote look-up of 0x18FF1234 finds a row with RTR 0, and its text comes without the
    // "\r". Events get fixed texts that do not come from the file.
    const std::tuple<std::uint32_t, bool, bool, bool, const char*> lookups[] = {
        {0x100, false, true, false, "Remote of 100"},
        {0x100, false, false, false, "First data text"},
        {3000, false, false, false, ""},
        {3000, true, false, false, "Eleven bit above 2047"},
        {0x18FF1234, true, true, false, "Extended"},
        {0x7FF, false, false, false, ""},
        {0x7FF, true, false, false, "29-bit 7FF"},
        {8, false, false, false, "Octal eight"},
        {0x12, false, false, false, ""},
        {0x13, false, false, false, ""},
        {0, false, false, true, "<VYLAN Event>"},
        {3, false, false, true, "<VYLAN Event>"},
        {4, false, false, true, "<Event Message>"},
    };
    for (const auto& [id, ext29, remote, event, text] : lookups)
        EXPECT_STREQ(map_.Lookup(id, ext29, remote, event), text) << std::hex << id;
}

TEST_F(IdDescriptionMapTest, FilesWithoutDescriptionsLeaveTheMapUnloaded)
{
    // The first line counts as the title whatever it says, so no description is left and loading
    // fails.
    EXPECT_FALSE(map_.Load(file("Only a title line\n")));
    EXPECT_FALSE(map_.IsLoaded());
    // Without a loaded file the result is an empty string, not null, and events still have their
    // names.
    EXPECT_STREQ(map_.Lookup(0x100, false, false, false), "");
    EXPECT_STREQ(map_.Lookup(7, false, false, true), "<Event Message>");

    EXPECT_FALSE(map_.Load(""));
    EXPECT_EQ(map_.GetFileName(), "<none>");
    EXPECT_FALSE(map_.Load("/no/such/ids.txt"));
    // After a failed open the file name carries the error and the path, ready to be shown.
    EXPECT_EQ(map_.GetFileName(), "<error open file> /no/such/ids.txt");

    // A load that succeeds after failed ones, so the empty result below is the work of Clear.
    ASSERT_TRUE(map_.Load(file("t\n5\t0\t0\tfive\n")));
    map_.Clear();
    EXPECT_STREQ(map_.Lookup(5, false, false, false), "");
}

}  // namespace
}  // namespace processing
