/*
 * Checks the INI-file functions on real files in a scratch folder: reading strings, integers and
 * sections, writing and deleting, refused input, failed writes, checksummed structs and concurrent
 * writers. Most tests put raw bytes into the file, make a call and compare its result or the whole
 * file byte for byte. The tables of cases carry the parsing and writing rules, one rule to a line,
 * with its name printed when the check fails.
 */
#include "win/profile.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Binary mode and a copy of the whole buffer keep CR LF and bytes above 0x7F as they are, so the
// tests compare exact contents. A missing file gives an empty string, so a case that expects no
// file has to ask for its existence instead.
std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next call opens it.
    std::ofstream(file, std::ios::binary) << bytes;
}

class Profile : public ::testing::Test {
protected:
    // Has to stay declared before file, whose initializer uses it: members are initialized in the
    // order of their declaration.
    std::filesystem::path folder = orvek::test::makeScratchFolder("profile");
    std::string file = (folder / "Lumora.ini").string();
};

struct ReadCase {
    const char* what;
    std::optional<std::string> content;  // none: the file does not exist
    const char* section;
    const char* key;
    std::string expected;
};

TEST_F(Profile, ReadsKeysWithTheWin32Rules)
{
    // The default handed to each read is "fallback", so a case that expects it shows that the key
    // was not found. The two cases that expect an empty string show the opposite: a key with
    // nothing after '=', or with no '=' at all, counts as found.
    const ReadCase cases[] = {
        {"missing file", std::nullopt, "s", "k", "fallback"},
        {"missing section", "[t]\r\nk=1\r\n", "s", "k", "fallback"},
        {"missing key", "[s]\r\nother=1\r\n", "s", "k", "fallback"},
        {"key of the next section", "[s]\r\n[t]\r\nk=1\r\n", "s", "k", "fallback"},
        {"comment", "[s]\r\n;k=1\r\n", "s", "k", "fallback"},
        {"CR LF file", "[s]\r\nk=crlf\r\n", "s", "k", "crlf"},
        {"LF file", "[s]\nk=lf\n", "s", "k", "lf"},
        {"no line end at the end", "[s]\r\nk=last", "s", "k", "last"},
        {"case-insensitive names", "[SeCtIoN]\r\nKeY=v\r\n", "section", "kEy", "v"},
        {"blanks around names and value", " [ s ] \r\n  k  =  v v  \r\n", "s", "k", "v v"},
        {"'=' in the value", "[s]\r\nk=a=b = c\r\n", "s", "k", "a=b = c"},
        {"enclosing quotes", "[s]\r\nk=\" quoted \"\r\n", "s", "k", " quoted "},
        {"inner quotes stay", "[s]\r\nk=a \"b\"\r\n", "s", "k", "a \"b\""},
        {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
        {"line without '='", "[s]\r\nk\r\n", "s", "k", ""},
        {"Windows-1252 bytes", "[s\xE4]\r\nk=M\xFCller \x80\xFF\r\n", "s\xE4", "k", "M\xFCller \x80\xFF"},
        {"repeated section", "[s]\r\na=1\r\n[t]\r\n[S]\r\nk=2\r\n", "s", "k", "2"},
        {"first of two keys", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "1"},
    };
    for (const auto& c : cases) {
        // Removes what the previous case wrote, so that a case without content runs on a missing
        // file. Removing a file that is not there is no error, which the first case needs.
        std::filesystem::remove(file);
        if (c.content)
            writeBytes(file, *c.content);
        EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, "fallback", file), c.expected) << c.what;
    }
    EXPECT_EQ(win::GetPrivateProfileString("s", "k", "fallback", ""), "fallback") << "empty file name";
}

TEST_F(Profile, ReadsIntegersWithTheWin32Rules)
{
    // Digits count up to the first other character: " +5x" gives 5, "0x10" stops at the x and
    // gives 0, and "abc" has no digits and gives 0. An empty value gives the default 99 just as a
    // missing key does. 4294967295 is 2^32 - 1 and wraps to -1 in 32 bits.
    writeBytes(file, "[n]\r\nplain=12\r\nneg=-7\r\nlead= +5x\r\ntext=abc\r\nempty=\r\nwrap=4294967295\r\nhex=0x10\r\n");
    const std::pair<const char*, int> cases[] = {
        {"plain", 12}, {"neg", -7}, {"lead", 5}, {"text", 0}, {"empty", 99}, {"missing", 99}, {"wrap", -1}, {"hex", 0},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(win::GetPrivateProfileInt("n", key, 99, file), expected) << key;
}

struct WriteCase {
    const char* what;
    // The file's bytes before the call; none means that the call starts without a file.
    std::optional<std::string> before;
    // Gets the path as an argument because the table is built before the loop picks a case. Its
    // result has to be true in every case, even where there was nothing to delete.
    std::function<bool(const std::string& file)> action;
    std::optional<std::string> after;  // none: the file must not exist
};

TEST_F(Profile, WritesWithCrLfAndKeepsWhatItDoesNotTouch)
{
    using win::WritePrivateProfileString;
    // Names match without regard to case and the spelling already in the file stays. A new key
    // goes behind the last line with content, ahead of the blank line that parts the sections.
    // Deleting reaches repeated sections too: deleting k removes K=3 under [S] but leaves that
    // header, while deleting section a also takes [A] away.
    const WriteCase cases[] = {
        {"creates file and section", std::nullopt, [](auto& f) { return WritePrivateProfileString("s", "k", "v", f); },
         "[s]\r\nk=v\r\n"},
        {"new section at the end", "[a]\r\nx=1\r\n",
         [](auto& f) { return WritePrivateProfileString("b", "y", "2", f); }, "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"new key after the section's last line, LF file rewritten", "[a]\nx=1\n\n[b]\ny=2\n",
         [](auto& f) { return WritePrivateProfileString("a", "z", "3", f); },
         "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        {"replaced key keeps its spelling and the comments", ";top\r\n[S]\r\nKey=old\r\n; note\r\n",
         [](auto& f) { return WritePrivateProfileString("s", "KEY", "new=value", f); },
         ";top\r\n[S]\r\nKey=new=value\r\n; note\r\n"},
        {"Windows-1252 bytes written as they are", std::nullopt,
         [](auto& f) { return WritePrivateProfileString("\xC4", "\xE9", "\x80\xFF", f); },
         "[\xC4]\r\n\xE9=\x80\xFF\r\n"},
        {"deleting a key removes every occurrence", "[s]\r\nk=1\r\nj=2\r\n[S]\r\nK=3\r\n",
         [](auto& f) { return WritePrivateProfileString("s", "k", std::nullopt, f); }, "[s]\r\nj=2\r\n[S]\r\n"},
        {"deleting in a missing file creates nothing", std::nullopt,
         [](auto& f) { return WritePrivateProfileString("s", "k", std::nullopt, f); }, std::nullopt},
        {"deleting a section", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n[A]\r\nz=3\r\n",
         [](auto& f) { return win::DeletePrivateProfileSection("a", f); }, "[b]\r\ny=2\r\n"},
        {"writing a section replaces its keys", "[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\nz=3\r\n",
         [](auto& f) {
             // Replaces x and y only: the header keeps its spelling "a" although the call says
             // "A", and the blank line before [b] survives.
             return win::WritePrivateProfileSection("A", {"n=1", "m=2"}, f);
         },
         "[a]\r\nn=1\r\nm=2\r\n\r\n[b]\r\nz=3\r\n"},
        {"writing a new section", "[a]\r\n", [](auto& f) { return win::WritePrivateProfileSection("b", {"n=1"}, f); },
         "[a]\r\n[b]\r\nn=1\r\n"},
    };
    for (const auto& c : cases) {
        // Without this, a file left by the previous case would be edited in place of a new one,
        // and the check for a file that must not exist would fail.
        std::filesystem::remove(file);
        if (c.before)
            writeBytes(file, *c.before);
        EXPECT_TRUE(c.action(file)) << c.what;
        if (c.after)
            EXPECT_EQ(readBytes(file), *c.after) << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    }
}

TEST_F(Profile, ReadsWholeSectionsAndSectionNames)
{
    // The section comes twice in different case, with a comment, a blank line, a quoted value and
    // a line without '=' in between.
    writeBytes(
        file,
        "[bitrates]\r\nnum = 2\r\n; comment\r\n\r\nbr001_name=\"A\"\r\nflag\r\n[Other]\r\n[BITRATES]\r\nx=y=z\r\n");
    // Entries come in file order, with those of the repeated section at the end. Blanks around '='
    // go, so "num = 2" becomes "num=2", but the quotes stay, unlike in the read of a single value.
    // Comments and blank lines are left out.
    EXPECT_EQ(win::GetPrivateProfileSection("Bitrates", file),
              (std::vector<std::string>{"num=2", "br001_name=\"A\"", "flag", "x=y=z"}));
    // A repeated section is listed once, in its first spelling.
    EXPECT_EQ(win::GetPrivateProfileSectionNames(file), (std::vector<std::string>{"bitrates", "Other"}));
    EXPECT_TRUE(win::GetPrivateProfileSection("none", file).empty());
    EXPECT_TRUE(win::GetPrivateProfileSectionNames((folder / "missing.ini").string()).empty());
}

TEST_F(Profile, RefusesWhatWouldNotReadBackAndLeavesTheFile)
{
    const std::string before = "[s]\r\nk=1\r\n";
    writeBytes(file, before);
    // Written as it is, this value would end its line and start a section [t].
    EXPECT_FALSE(win::WritePrivateProfileString("s", "k", "two\r\n[t]", file));
    // The first '=' ends a key's name, so this would read back as key a with the value "b=1".
    EXPECT_FALSE(win::WritePrivateProfileString("s", "a=b", "1", file));
    EXPECT_FALSE(win::WritePrivateProfileString("s", "", "1", file));
    EXPECT_FALSE(win::WritePrivateProfileString("s\n", "k", "1", file));
    // One entry that would read back as a section header refuses the whole call; the good "a=1"
    // before it is not written either.
    EXPECT_FALSE(win::WritePrivateProfileSection("s", {"a=1", "[t]"}, file));
    EXPECT_FALSE(win::WritePrivateProfileString("s", "k", "1", ""));
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(Profile, WriteFailuresReturnFalse)
{
    // A missing folder is not created for the file.
    EXPECT_FALSE(win::WritePrivateProfileString("s", "k", "v", (folder / "missing" / "x.ini").string()));
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string before = "[s]\r\nk=1\r\n";
    writeBytes(file, before);
    // Takes away the right to create or rename entries in the folder but leaves the file's own
    // mode alone. Writing into the file in place would still succeed, so the expected failure
    // depends on the write replacing the file through the folder.
    chmod(folder.c_str(), 0500);
    EXPECT_FALSE(win::WritePrivateProfileString("s", "k", "2", file));
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "Lumora.ini") << "no temporary file left";
}

TEST_F(Profile, StructsRoundTripWithChecksum)
{
    const uint8_t bytes[3] = {0x01, 0xAB, 0xFF};
    ASSERT_TRUE(win::WritePrivateProfileStruct("filter", "active ids", bytes, sizeof bytes, file));
    // The last two digits are the low byte of the sum: 0x01 + 0xAB + 0xFF = 0x1AB, which leaves
    // AB.
    EXPECT_EQ(win::GetPrivateProfileString("filter", "active ids", "", file), "01ABFFAB");
    uint8_t back[3] = {};
    EXPECT_TRUE(win::GetPrivateProfileStruct("filter", "active ids", back, sizeof back, file));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(bytes, bytes + 3));

    uint8_t untouched[3] = {7, 7, 7};
    // In turn: a checksum off by one, a text one byte too short for three bytes and their
    // checksum, and a G that is no hexadecimal digit.
    for (const char* bad : {"01ABFFAC", "01ABFF", "01ABFGAB"}) {
        win::WritePrivateProfileString("filter", "active ids", bad, file);
        EXPECT_FALSE(win::GetPrivateProfileStruct("filter", "active ids", untouched, 3, file)) << bad;
    }
    // The first byte still holds its 7, so the refused reads did not start to fill the caller's
    // buffer.
    EXPECT_EQ(untouched[0], 7);
    // A null pointer deletes the key, which the default "gone" in the next read shows.
    EXPECT_TRUE(win::WritePrivateProfileStruct("filter", "active ids", nullptr, 0, file));
    EXPECT_EQ(win::GetPrivateProfileString("filter", "active ids", "gone", file), "gone");
}

// Each write is a locked read-modify-replace: concurrent writers lose
// nothing, and a reader never sees a half-written file.
TEST_F(Profile, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles)
{
    // Written before the reader starts, because the reader counts every answer other than "1" as
    // torn, a missing key included.
    win::WritePrivateProfileString("z", "end", "1", file);
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (writing)
            if (win::GetPrivateProfileString("z", "end", "", file) != "1")
                ++torn;
    });
    const auto writer = [&](const std::string& section) {
        // Each value has 200 characters, so the file grows past 40,000 bytes and the later writes
        // replace a sizeable file under the reader.
        for (int i = 0; i < 100; ++i)
            win::WritePrivateProfileString(section, "key" + std::to_string(i), std::string(200, 'x'), file);
    };
    std::thread first(writer, "a");
    std::thread second(writer, "b");
    first.join();
    second.join();
    // Cleared only after both writers have ended, so the reader covers all of their writes, and
    // before the join, which would otherwise wait for ever.
    writing = false;
    reader.join();
    EXPECT_EQ(torn, 0);
    // Both writers change the same file. If one replaced it from a copy read before the other's
    // write, that other key would vanish and a count would fall below 100.
    EXPECT_EQ(win::GetPrivateProfileSection("a", file).size(), 100u);
    EXPECT_EQ(win::GetPrivateProfileSection("b", file).size(), 100u);
}

}  // namespace
