#include "registry_test_files.h"

namespace {

using reg::Key;
using reg::Root;

const std::string kHeader = "Orvek Registry 1\n";

TEST_F(RegistryTest, ReadsAFileWrittenByHand)
{
    // The text passes through two levels of escaping: C++ turns \\xe9 into \xe9, which the
    // registry reader then turns into the single byte 0xE9.
    writeBytes(reg::registryFile(Root::Machine), kHeader + "\n"
                                                           "[\"Software\\\\Orvek\\\\VYLAN\\\\Plugins\\\\Vylaneth\"]\n"
                                                           "\"LogNets\"=hex(3):0000fc0300\n"
                                                           "\"Net\"=dword:00000320\n"
                                                           "\"Big\"=qword:0123456789abcdef\n"
                                                           "\"Peer\\\"Name\"=sz:\"caf\\xe9 \\\\ \\\"x\\\"\"\n"
                                                           "\"List\"=multi_sz:\"a\\x00b\\x00\"\n"
                                                           "\"\"=expand_sz:\"%Home%\"\n");
    const auto key = Key::open(Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylaneth");
    ASSERT_TRUE(key.ok()) << key.message;
    EXPECT_EQ(key.value.queryBinary("LogNets").value, (std::vector<std::uint8_t>{0x00, 0x00, 0xFC, 0x03, 0x00}));
    // Hex 320 is 3 * 256 + 2 * 16 = 800.
    EXPECT_EQ(key.value.queryDword("Net").value, 800u);
    EXPECT_EQ(key.value.queryQword("Big").value, 0x0123456789ABCDEFull);
    EXPECT_EQ(key.value.queryString("Peer\"Name").value, "caf\xe9 \\ \"x\"");
    // The file text gives a, 0, b, 0 and the reader adds one more zero, which makes the closing
    // empty string of the list.
    EXPECT_EQ(key.value.queryMultiString("List").value, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(key.value.queryValue("").value.type, reg::REG_EXPAND_SZ);
    // This key has no line of its own in the file; it exists because reading the deeper path
    // creates the parents.
    EXPECT_EQ(Key::open(Root::Machine, "Software\\Orvek\\VYLAN").value.subKeyNames().value,
              std::vector<std::string>{"Plugins"});
}

struct CorruptCase {
    const char* what;
    std::string text;
    int line;
};

TEST_F(RegistryTest, CorruptFileGivesAnErrorNamingFileAndLineAndIsNeverWritten)
{
    const std::string keyLine = "[\"Software\"]\n";
    const CorruptCase cases[] = {
        {"empty file", "", 1},
        {"other header", "Windows Registry Editor Version 5.00\n", 1},
        {"short dword", kHeader + keyLine + "\"a\"=dword:123\n", 3},
        {"value before any key", kHeader + "\"a\"=dword:00000001\n", 2},
        {"unterminated key", kHeader + "[\"Soft\n", 2},
        {"empty key name", kHeader + "[\"a\\\\\\\\b\"]\n", 2},
        {"bad hex digit", kHeader + keyLine + "\"a\"=hex(3):0g\n", 3},
        {"bad escape", kHeader + keyLine + "\"a\"=sz:\"\\q\"\n", 3},
        {"unknown type", kHeader + keyLine + "\"a\"=float:1\n", 3},
        {"text after the value", kHeader + keyLine + "\"a\"=sz:\"x\" y\n", 3},
        {"same value twice", kHeader + keyLine + "\"Net\"=dword:00000001\n\"NET\"=dword:00000002\n", 4},
    };
    const auto file = reg::registryFile(Root::Machine);
    for (const auto& c : cases) {
        writeBytes(file, c.text);
        const auto where = file.string() + ":" + std::to_string(c.line) + ":";

        const auto opened = Key::open(Root::Machine, "Software");
        EXPECT_EQ(opened.code, reg::kRegistryCorrupt) << c.what;
        EXPECT_NE(opened.message.find(where), std::string::npos) << c.what << ": " << opened.message;

        const auto created = Key::create(Root::Machine, "Software\\New");
        EXPECT_EQ(created.code, reg::kRegistryCorrupt) << c.what;
        EXPECT_NE(created.message.find(where), std::string::npos) << c.what << ": " << created.message;
        // Compared after the refused create, so a write attempted by either call would show up
        // here.
        EXPECT_EQ(readBytes(file), c.text) << c.what;
    }

    // A key opened while the file was sound is refused too once it breaks.
    std::filesystem::remove(file);
    const auto key = createKey(Root::Machine, "Software");
    // The closing bracket is missing, so the key line itself fails to parse.
    const std::string broken = kHeader + "[\"Software\"\n";
    writeBytes(file, broken);
    EXPECT_EQ(key.setDword("x", 1).code, reg::kRegistryCorrupt);
    EXPECT_EQ(key.deleteKeyTree("").code, reg::kRegistryCorrupt);
    EXPECT_EQ(readBytes(file), broken);

    // Once the file is removed the registry works again.
    std::filesystem::remove(file);
    // A missing file counts as an empty registry, so the earlier error must not linger.
    EXPECT_TRUE(createKey(Root::Machine, "Software").setDword("x", 1).ok());
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFilesBehind)
{
    const auto key = createKey(Root::CurrentUser, "Software\\Orvek\\lumora");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(key.setDword(std::to_string(i), std::uint32_t(i)).ok());
    // Only the .tmp extension is refused, since the lock file may stay in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(reg::registryFile(Root::CurrentUser).parent_path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
