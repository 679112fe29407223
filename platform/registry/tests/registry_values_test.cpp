/*
 * Checks how values are stored, read back and named. The round-trip test works from a table: each
 * case writes through one setter, and the raw type and bytes are then compared, first as they
 * stand after the writes and again after the file has been replaced. The other tests cover the
 * typed queries, the error codes for missing, mismatched or refused data, the matching of names
 * without regard to case, and the separation of the two roots.
 */
#include "registry_test_files.h"

#include <functional>

namespace {

using reg::Key;
using reg::Root;
using reg::Value;
using namespace std::string_literals;

// One row of the round-trip table. `stored` holds the raw type and bytes expected from queryValue,
// which differ from the setter's argument where the setter adds zeros or lays out a number. `name`
// is passed to `write` and used again for the query, so both address the same value.
struct RoundTripCase {
    const char* what;
    std::string name;
    std::function<reg::Status(const Key&, const std::string&)> write;
    Value stored;
};

// Zeros at the start, in the middle and at the end show up any handling that stops at a zero byte.
const std::vector<std::uint8_t> kBinaryWithZeros{0x00, 0x01, 0x00, 0xFF, 0x00};

std::vector<RoundTripCase> roundTripCases()
{
    return {
        {"string",
         "PeerName0",
         [](auto& k, auto& n) { return k.setString(n, "192.168.1.10"); },
         {reg::REG_SZ, "192.168.1.10\0"s}},
        {"empty string as default value",
         "",
         [](auto& k, auto& n) { return k.setString(n, ""); },
         {reg::REG_SZ, "\0"s}},
        {"Windows-1252 and special bytes",
         "caf\xe9 \"=\\",
         [](auto& k, auto& n) { return k.setString(n, "\x80 caf\xe9 \"q\" back\\slash\ttab\nline\x7f\xff"); },
         {reg::REG_SZ, "\x80 caf\xe9 \"q\" back\\slash\ttab\nline\x7f\xff\0"s}},
        {"expandable string",
         "ImagePath",
         [](auto& k, auto& n) { return k.setExpandString(n, "%SystemRoot%\\system32\\drivers\\orvekcan.sys"); },
         {reg::REG_EXPAND_SZ, "%SystemRoot%\\system32\\drivers\\orvekcan.sys\0"s}},
        {"dword",
         "PeerPort0",
         [](auto& k, auto& n) { return k.setDword(n, 0x12345678); },
         {reg::REG_DWORD, "\x78\x56\x34\x12"s}},
        {"dword all ones",
         "TraceMask",
         [](auto& k, auto& n) { return k.setDword(n, 0xFFFFFFFF); },
         {reg::REG_DWORD, "\xff\xff\xff\xff"s}},
        {"qword",
         "Big",
         [](auto& k, auto& n) { return k.setQword(n, 0x0123456789ABCDEFull); },
         {reg::REG_QWORD, "\xef\xcd\xab\x89\x67\x45\x23\x01"s}},
        {"binary with zero bytes",
         "LogNets",
         [](auto& k, auto& n) { return k.setBinary(n, kBinaryWithZeros); },
         {reg::REG_BINARY, "\0\x01\0\xff\0"s}},
        {"empty binary", "Nothing", [](auto& k, auto& n) { return k.setBinary(n, {}); }, {reg::REG_BINARY, ""}},
        {"multi-string",
         "List",
         [](auto& k, auto& n) {
             // Each string gets its own zero and one more closes the list: 2 + 3 + 4 + 1 = 10
             // bytes. An empty list is therefore a single zero.
             return k.setMultiString(n, {"a", "b\xe4", "c d"});
         },
         {reg::REG_MULTI_SZ, "a\0b\xe4\0c d\0\0"s}},
        {"empty multi-string",
         "None",
         [](auto& k, auto& n) { return k.setMultiString(n, {}); },
         {reg::REG_MULTI_SZ, "\0"s}},
        {"dword of three bytes",
         "Odd",
         [](auto& k, auto& n) { return k.setValue(n, reg::REG_DWORD, "\1\2\3"s); },
         {reg::REG_DWORD, "\1\2\3"s}},
        {"string without terminating zero",
         "Raw",
         [](auto& k, auto& n) { return k.setValue(n, reg::REG_SZ, "ab"); },
         {reg::REG_SZ, "ab"}},
        {"unknown type", "Strange", [](auto& k, auto& n) { return k.setValue(n, 0x12345, "\0x"s); }, {0x12345, "\0x"s}},
    };
}

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile)
{
    const auto key = createKey(Root::Machine, "Software\\Orvek\\RoundTrip");
    const auto cases = roundTripCases();
    // Writes the whole table into one key before reading anything, so a value that damages its
    // neighbours in the file is noticed too.
    for (const auto& c : cases) {
        const auto written = c.write(key, c.name);
        ASSERT_TRUE(written.ok()) << c.what << ": " << written.message;
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            const auto read = key.queryValue(c.name);
            ASSERT_TRUE(read.ok()) << c.what << ": " << read.message;
            EXPECT_EQ(read.value.type, c.stored.type) << c.what;
            EXPECT_EQ(read.value.data, c.stored.data) << c.what;
        }
        replaceWithCopy(reg::registryFile(Root::Machine));  // the second pass parses the file
    }
}

TEST_F(RegistryTest, TypedQueriesReturnWhatTheSettersStored)
{
    const auto key = createKey(Root::CurrentUser, "Software\\Orvek\\lumora");
    ASSERT_TRUE(key.setString("ProfileName", "caf\xe9.ini").ok());
    // queryString accepts this type as well as plain strings.
    ASSERT_TRUE(key.setExpandString("Path", "%HOME%").ok());
    ASSERT_TRUE(key.setDword("w", 800).ok());
    // Needs more than 32 bits, so a query that cut the number down would return 0.
    ASSERT_TRUE(key.setQword("q", 1ull << 40).ok());
    ASSERT_TRUE(key.setBinary("b", kBinaryWithZeros).ok());
    ASSERT_TRUE(key.setMultiString("m", {"one", "two"}).ok());
    ASSERT_TRUE(key.setValue("cut", reg::REG_MULTI_SZ, "x\0\0y\0\0"s).ok());

    EXPECT_EQ(key.queryString("ProfileName").value, "caf\xe9.ini");
    EXPECT_EQ(key.queryString("Path").value, "%HOME%");  // not expanded
    EXPECT_EQ(key.queryDword("w").value, 800u);
    EXPECT_EQ(key.queryQword("q").value, 1ull << 40);
    EXPECT_EQ(key.queryBinary("b").value, kBinaryWithZeros);
    EXPECT_EQ(key.queryMultiString("m").value, (std::vector<std::string>{"one", "two"}));
    // The list ends at its first empty string: after "x" and its zero the next zero closes it, and
    // "y" is left out although its bytes are stored.
    EXPECT_EQ(key.queryMultiString("cut").value, std::vector<std::string>{"x"});
}

TEST_F(RegistryTest, MissingValuesAndOtherTypesGiveWindowsErrors)
{
    const auto key = createKey(Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet");
    ASSERT_TRUE(key.setString("Net0", "50").ok());
    ASSERT_TRUE(key.setDword("PeerName0", 1).ok());
    ASSERT_TRUE(key.setValue("Net1", reg::REG_DWORD, "\x33\0"s).ok());

    // The value exists but holds text, and the text "50" is not converted to a number. A wrong
    // type thus gives a different code from a missing value.
    EXPECT_EQ(key.queryDword("Net0").code, reg::kInvalidData);
    EXPECT_EQ(key.queryDword("Net1").code, reg::kInvalidData);  // too short to be a 32-bit number
    EXPECT_EQ(key.queryString("PeerName0").code, reg::kInvalidData);
    EXPECT_EQ(key.queryQword("Net0").code, reg::kInvalidData);
    EXPECT_EQ(key.queryBinary("Net0").code, reg::kInvalidData);
    EXPECT_EQ(key.queryMultiString("Net0").code, reg::kInvalidData);
    EXPECT_EQ(key.queryDword("Net2").code, reg::kFileNotFound);
    EXPECT_EQ(key.queryDword("Net2").valueOr(52), 52u);
    // The 50 is the fallback, not the stored text: valueOr replaces a value of the wrong type just
    // as it does a missing one.
    EXPECT_EQ(key.queryDword("Net0").valueOr(50), 50u);
    // The message has to name the root as well as the key's path.
    EXPECT_NE(key.queryDword("Net2").message.find("HKEY_LOCAL_MACHINE\\Software\\Orvek\\CanInterfaces\\Ethernet"),
              std::string::npos);

    // A zero inside a string, or an empty string inside a list, would read back as an early end,
    // so both setters refuse the data.
    EXPECT_EQ(key.setString("Bad", "a\0b"s).code, reg::kInvalidParameter);
    EXPECT_EQ(key.setMultiString("Bad", {"a", "", "b"}).code, reg::kInvalidParameter);
    // The refused calls must not leave a partial value behind.
    EXPECT_EQ(key.queryValue("Bad").code, reg::kFileNotFound);
    // A default-constructed Key refers to no key and reports that by its code.
    EXPECT_EQ(Key().queryDword("x").code, reg::kInvalidHandle);
}

TEST_F(RegistryTest, NamesIgnoreAsciiCaseAndKeepTheirFirstSpelling)
{
    const auto key = createKey(Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet");
    ASSERT_TRUE(key.setDword("PeerPort0", 1).ok());
    // Updates the number but not the spelling, so the listing below still has one name,
    // "PeerPort0".
    ASSERT_TRUE(key.setDword("PEERPORT0", 22081).ok());
    EXPECT_EQ(key.valueNames().value, std::vector<std::string>{"PeerPort0"});
    EXPECT_EQ(key.queryDword("peerport0").value, 22081u);

    const auto sameKey = Key::open(Root::Machine, "SOFTWARE\\orvek\\caninterfaces\\ETHERNET");
    ASSERT_TRUE(sameKey.ok()) << sameKey.message;
    EXPECT_EQ(sameKey.value.queryDword("PeerPort0").value, 22081u);

    // Only the last component is new. "software" and "ORVEK" match existing keys, which keep their
    // first spelling, and no second branch appears under the root.
    createKey(Root::Machine, "software\\ORVEK\\VYLAN");
    const auto orvek = Key::open(Root::Machine, "software\\orvek");
    EXPECT_EQ(orvek.value.subKeyNames().value, (std::vector<std::string>{"CanInterfaces", "VYLAN"}));
    EXPECT_EQ(Key::open(Root::Machine, "").value.subKeyNames().value, std::vector<std::string>{"Software"});

    // Only ASCII letters fold: a-umlaut and A-umlaut stay two names.
    ASSERT_TRUE(key.setDword("\xe4", 1).ok());
    ASSERT_TRUE(key.setDword("\xc4", 2).ok());
    EXPECT_EQ(key.queryDword("\xe4").value, 1u);
    EXPECT_EQ(key.queryDword("\xc4").value, 2u);
}

TEST_F(RegistryTest, RootsAreSeparate)
{
    // Writes under one root only. The checks below expect the same path to be missing under the
    // other root, and that root's file not to exist even after the failed open.
    createKey(Root::CurrentUser, "Software\\Orvek\\lumora").setDword("f", 0x12);
    EXPECT_EQ(Key::open(Root::Machine, "Software\\Orvek\\lumora").code, reg::kFileNotFound);
    EXPECT_TRUE(std::filesystem::exists(reg::registryFile(Root::CurrentUser)));
    EXPECT_FALSE(std::filesystem::exists(reg::registryFile(Root::Machine)));
}

}  // namespace
