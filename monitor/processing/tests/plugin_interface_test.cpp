// The plug-in interface from the host's side: a plug-in library written in
// C is bound by name and its columns appear in converted text logs.
#include <gtest/gtest.h>

#include <fstream>

#include "known_log.h"
#include "processing/log_to_text.h"
#include "processing/plugin_binding.h"
#include "testsupport/test_folders.h"

namespace processing {
namespace {

namespace fs = std::filesystem;

// Opened as binary so that line ends arrive unchanged; the '\r' of a CRLF pair is then dropped by
// hand, and blank lines stay in the result.
std::vector<std::string> textLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits at each tab and keeps empty fields, so n tabs give n + 1 parts. A line that ends in a tab
// gets an empty last part, which the field counts below include.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

// Holds the library loaded for the length of one test. The entries bound by load() point into it,
// so a ConversionPlugin may be used only until TearDown.
class PluginInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::useUtc();
        library_ = orvek::test::binPath("echo_plugin.so").string();
        module_ = win::LoadLibrary(library_);
        ASSERT_NE(module_, nullptr) << win::LibraryErrorText();
    }
    void TearDown() override { win::FreeLibrary(module_); }

    // The load steps a host takes: bind, contexts, Version, Init.
    ConversionPlugin load()
    {
        // The checks here are EXPECT because ASSERT needs a function that returns void.
        ConversionPlugin plugin;
        const PluginBindResult bound = BindPluginEntryPoints(module_, plugin.entries);
        EXPECT_TRUE(bound.complete);
        EXPECT_TRUE(bound.exportsGetContext);
        plugin.contextValues = ReadPluginContextValues(plugin.entries, bound.exportsGetContext);
        PluginVersionInfo version{};
        // The host fills in the size, its version and its capabilities before the call; the
        // plug-in's name, version and publisher are read from the same struct afterwards.
        version.size = sizeof version;
        version.hostVersion = "8.73";
        version.hostCapabilities = LUMORA_HOST_CAPABILITIES;
        EXPECT_NE(plugin.entries.version(&version), 0u);
        PluginInitInfo init{};
        init.size = sizeof init;
        EXPECT_NE(plugin.entries.init(&init), 0u);
        plugin.name = version.name;
        plugin.version = version.version;
        plugin.publisher = version.publisher;
        plugin.libraryFile = library_;
        plugin.initFlags = init.initFlags;
        plugin.privateMemorySize = init.privateMemorySize;
        // The retitle bit of the offered capabilities decides whether the plug-in's retitling
        // records are taken over.
        plugin.columns = ReadPluginColumns(init, version.hostCapabilities & LUMORA_HOST_RETITLE_COLUMNS);
        return plugin;
    }

    std::string library_;
    win::HMODULE module_ = nullptr;
};

TEST_F(PluginInterfaceTest, EntryPointsAreBoundByNameAndContextsAskedInTheHostsOrder)
{
    const ConversionPlugin plugin = load();
    // The answer for context i is 100 + i and is stored at index i, although the call log below
    // gives the order of asking as 0, 2, 1, 3.
    EXPECT_EQ(plugin.contextValues, (std::array<std::uint32_t, 4>{100, 101, 102, 103}));
    const auto callLog = reinterpret_cast<const char* (*)()>(win::GetProcAddress(module_, "EchoPluginCallLog"));
    ASSERT_NE(callLog, nullptr);
    EXPECT_STREQ(callLog(), "0213");
    // Entries the plug-in lacks have the host's replacements; the optional dialogs stay absent.
    std::uint32_t inOut = 7;
    plugin.entries.notify(LUMORA_NOTIFY_START, 0, &inOut);
    // The address of inOut serves as a non-null start value, so a null afterwards proves that the
    // replacement wrote it. The test never reads through the pointer.
    PluginDetailInfo* detail = reinterpret_cast<PluginDetailInfo*>(&inOut);
    EXPECT_EQ(plugin.entries.getDetailText(nullptr, &detail), 0u);
    EXPECT_EQ(detail, nullptr);
    EXPECT_EQ(plugin.entries.doSetupDlg, nullptr);
    EXPECT_EQ(plugin.entries.editSendlistDlg, nullptr);
    ASSERT_EQ(plugin.columns.display.size(), 2u);
    EXPECT_EQ(plugin.columns.display[1].longTitle, "Context");
    ASSERT_EQ(plugin.columns.retitled.size(), 2u);
    EXPECT_EQ(plugin.columns.retitled[0].longTitle, "Echo description");
}

TEST_F(PluginInterfaceTest, ConversionShowsThePluginsColumns)
{
    const ConversionPlugin plugin = load();
    const fs::path folder = orvek::test::makeScratchFolder();
    test::writeKnownLog(folder / "known.qrmlog");
    LogToTextOptions options;
    // The options keep a pointer to the plug-in, so it must outlive the conversion.
    options.plugin = &plugin;
    const LogToTextResult result =
        ConvertLogToText((folder / "known.qrmlog").string(), (folder / "known.txt").string(), options);
    ASSERT_TRUE(result.converted) << result.message;
    const std::vector<std::string> lines = textLines(result.destination);

    // Gives the first line that begins with start, or an empty string if there is none. Searching
    // backwards from position 0 tests just the start of the line.
    const auto lineStarting = [&lines](const std::string& start) {
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0)
                return line;
        return std::string();
    };
    EXPECT_EQ(lineStarting("[F9] plugin:"),
              "[F9] plugin:                  \tEcho; Version: 1.2; publisher: Orvek test; "
              "library: " +
                  library_);
    // The long titles. The plug-in's title takes the place of the description column's own and is
    // padded on the left to 40 characters, 24 spaces plus 16; the plug-in's display columns follow
    // the data bytes.
    EXPECT_EQ(lineStarting("[--] Frame_Number"),
              "[--] Frame_Number\tTrigger\tAbsolute_Time\tMsec\tRelative_Time\t" + std::string(24, ' ') +
                  "Echo description\t"
                  "CAN_Id_dec\tCAN_Id_hex\tAttributes\tLength\td1\td2\td3\td4\td5\td6\td7\td8\tEcho text\t"
                  "Identifier echo\tContext\t");
    // The same columns again under their short titles.
    EXPECT_EQ(lineStarting("[--]     Num"),
              "[--]     Num\tTrig\t     Abs\tMsec\t            Rel\t                                   EDesc\t"
              "     IdDec\t     IdHex\tAttr\tLen\td1\td2\td3\td4\td5\td6\td7\td8\tEText\t  Echo\tCtx"
              "                     \t");

    // Frame 1: the first frame of the recording, conversion context value 102.
    std::vector<std::string> first = fields(lineStarting("           1\t"));
    // Ten leading columns, eight data bytes, three plug-in columns and the empty part after the
    // last tab make 22.
    ASSERT_EQ(first.size(), 22u);
    // The identifier is 0x123, which is 291 in decimal. The description shows the decimal form,
    // right-aligned in 40 characters (29 + 11), and the echo column shows the hex digits.
    EXPECT_EQ(first[5], std::string(29, ' ') + "echo of 291");
    EXPECT_EQ(first[18], "n1      ");
    EXPECT_EQ(first[19], "   123");
    // The digits after f are 80100004 here and 00100004 for frame 2: the top bit marks the first
    // frame.
    EXPECT_EQ(first[20], "v102 f80100004" + std::string(10, ' '));
    // Frame 2: no longer the first.
    EXPECT_EQ(fields(lineStarting("           2\t"))[20], "v102 f00100004" + std::string(10, ' '));
    // CAN FD frames are analysed but not displayed by a plug-in without CAN FD.
    const std::vector<std::string> fd = fields(lineStarting("           4\t"));
    EXPECT_EQ(fd[5], std::string(40, ' '));
    // Counted from the end, so the index does not depend on how many data fields come before: last
    // the empty part, then Context, then Identifier echo.
    EXPECT_EQ(fd[fd.size() - 3], "      ");
    // Frame 6 still shows n6, so the CAN FD frame that was not displayed did not shift the
    // numbering.
    EXPECT_EQ(fields(lineStarting("           6\t"))[18], "n6      ");
}

TEST(PluginColumnsTest, InitRecordsAreReadWithTheHostsLimits)
{
    // Fifty columns exceed the 40 that are kept, and the widths 5000 and 99 are cut to 1000 and
    // 60. Titles left null come back as "?".
    std::vector<PluginColumnInfo> columns(50);
    for (PluginColumnInfo& c : columns) {
        c.size = sizeof c;
        c.widthPixels = 5000;
        c.widthChars = 99;
    }
    columns[0].title = "T";
    // An empty long title falls back to the short one, so both read "T".
    columns[0].longTitle = "";
    // Only "D" comes back: the record with size 44 is dropped, and so is the one behind it,
    // although its size is right.
    PluginColumnInfo retitled[3] = {{sizeof(PluginColumnInfo), 0, "D", nullptr, 0, 0, 0, {}},
                                    {44, 0, "wrong size", nullptr, 0, 0, 0, {}},
                                    {sizeof(PluginColumnInfo), 0, "X", nullptr, 0, 0, 0, {}}};
    PluginInitInfo init{};
    init.size = sizeof init;
    init.initFlags = LUMORA_INIT_RETITLES_COLUMNS;
    init.columnCount = 50;
    init.columns = columns.data();
    init.retitleCount = 3;
    init.retitleColumns = retitled;

    PluginColumns read = ReadPluginColumns(init, true);
    ASSERT_EQ(read.display.size(), 40u);
    EXPECT_EQ(read.display[0].title, "T");
    EXPECT_EQ(read.display[0].longTitle, "T");
    EXPECT_EQ(read.display[1].title, "?");
    EXPECT_EQ(read.display[1].widthPixels, 1000u);
    EXPECT_EQ(read.display[1].widthChars, 60);
    ASSERT_EQ(read.retitled.size(), 1u);
    EXPECT_EQ(read.retitled[0].title, "D");

    // A plug-in that declined the host's offer retitles nothing.
    EXPECT_TRUE(ReadPluginColumns(init, false).retitled.empty());

    // Without a library every optional entry has its replacement.
    PluginEntryPoints entries;
    // With no library the bind is incomplete and init stays null, while the replacement for the
    // context query answers with the context's own number, giving 0 to 3.
    const PluginBindResult bound = BindPluginEntryPoints(nullptr, entries);
    EXPECT_FALSE(bound.complete);
    EXPECT_EQ(ReadPluginContextValues(entries, bound.exportsGetContext), (std::array<std::uint32_t, 4>{0, 1, 2, 3}));
    // The count and the pointer start as non-zero and non-null, so the 0 and null checked below
    // must have been written by the replacement.
    std::uint32_t count = 9;
    PluginColumnValue* values = columns.empty() ? nullptr : reinterpret_cast<PluginColumnValue*>(columns.data());
    EXPECT_EQ(entries.getDisplay(nullptr, &count, &values), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(entries.init, nullptr);
}

}  // namespace
}  // namespace processing
