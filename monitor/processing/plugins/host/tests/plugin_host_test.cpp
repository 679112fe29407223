// The plug-in host against small plug-ins written in C.
#include <gtest/gtest.h>

#include <filesystem>

#include "plugin_host/conversion_plugin.h"
#include "plugin_host/dll_plugin.h"
#include "plugin_host/plugin_list.h"
#include "plugin_host/plugin_names.h"
#include "testsupport/test_folders.h"

namespace plugins {
namespace {

namespace fs = std::filesystem;

const std::string kFolder = TEST_PLUGINS;

// Keeps a test plug-in's library loaded, so its call log outlives the
// host's own loads and unloads.
class CallLog {
public:
    explicit CallLog(const std::string& file) : module_(win::LoadLibrary(kFolder + "/" + file))
    {
        // This only records the failure and does not stop the constructor.
        EXPECT_NE(module_, nullptr) << win::LibraryErrorText();
        // The library may have been used by an earlier test, so the log starts empty for each
        // CallLog.
        reinterpret_cast<void (*)()>(win::GetProcAddress(module_, "TestPluginClearLog"))();
    }
    ~CallLog() { win::FreeLibrary(module_); }
    // A copy would release the same handle twice.
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;
    std::string Text() const
    {
        return reinterpret_cast<const char* (*)()>(win::GetProcAddress(module_, "TestPluginLog"))();
    }

private:
    win::HMODULE module_;
};

class PluginHostTest : public ::testing::Test {
protected:
    // The environment is shared by the whole process; resetting it before and after each test
    // keeps one test's LIN mode or console callback out of the next.
    void SetUp() override { SetPluginHostEnvironment({}); }
    void TearDown() override { SetPluginHostEnvironment({}); }

    static bool load(CPlugin& plugin, bool probe = false)
    {
        PluginLoadOptions options;
        options.probe = probe;
        return plugin.Load(options);
    }
};

TEST_F(PluginHostTest, PluginWithVersionAndInitOnlyLoadsWithReplacementsAndDefaultContexts)
{
    CallLog log("tp_minimal.so");
    CDllPlugin plugin(kFolder, "tp_minimal.so");
    ASSERT_TRUE(load(plugin)) << plugin.ErrorText();
    EXPECT_TRUE(plugin.IsLoaded());
    EXPECT_TRUE(plugin.IsUsable());
    EXPECT_EQ(log.Text(), "BVI");
    // Without a context entry each value is its own index.
    for (std::uint32_t index = 0; index < 4; ++index)
        EXPECT_EQ(plugin.ContextValue(index), index);
    EXPECT_TRUE(plugin.DisplayColumns().empty());
    EXPECT_EQ(plugin.RetitledColumnCount(), 0u);
    EXPECT_FALSE(plugin.HasAnalyze());
    EXPECT_FALSE(plugin.HasSetupDialog());
    EXPECT_EQ(plugin.Name(), "Test");
    EXPECT_EQ(plugin.Description(), "A test plug-in");
    // Missing entries have the host's replacements.
    std::uint32_t count = 5;
    PluginColumnValue* values = nullptr;
    // The count starts at 5, so the zero below shows that the replacement wrote it.
    EXPECT_EQ(plugin.Entries().getDisplay(nullptr, &count, &values), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(plugin.Entries().getContext(2), 0u);
    plugin.Entries().analyze(nullptr);

    EXPECT_TRUE(plugin.Unload());
    // The log can still be read after the unload because CallLog holds its own handle on the
    // library.
    EXPECT_EQ(log.Text(), "BVIU");
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_TRUE(plugin.Name().empty());
    // Unload empties the table and installs no replacements, unlike a failed load.
    EXPECT_EQ(plugin.Entries().version, nullptr);
}

TEST_F(PluginHostTest, ContextValuesAreAskedInTheHostsOrder)
{
    CallLog log("tp_sig_view.so");
    CDllPlugin plugin(kFolder, "tp_sig_view.so");
    ASSERT_TRUE(load(plugin)) << plugin.ErrorText();
    // The order 0, 2, 1, 3 is fixed by Load, and all four come before init.
    EXPECT_EQ(log.Text(), "BVC0C2C1C3I");
    for (std::uint32_t index = 0; index < 4; ++index)
        EXPECT_EQ(plugin.ContextValue(index), 10 + index);
}

TEST_F(PluginHostTest, LoadFailuresGiveTheirTexts)
{
    // probeUsable is the outcome of a probe, error the text of the full load that follows. The two
    // differ where a check runs only in a full load: unknown features, private memory size and LIN
    // mode.
    struct Case {
        const char* file;
        bool probeUsable;
        std::string error;
    };
    const Case cases[] = {
        {"tp_no_version.so", false, "No\"Version function\" exported"},
        {"tp_empty_publisher.so", false,
         "\"Version function\": Plugin DLL does not return a name, a publisher and a version"},
        {"tp_unknown_feature.so", true, "\"Version function\" requests unsupported or unknown features."},
        {"tp_private_129.so", true, "Private memory size exceeds maximum"},
        {"tp_lin.so", true, "Plugin DLL is LIN only"},
        {"missing.so", false, "Plugin DLL load failed (" + kFolder + "/missing.so)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CDllPlugin plugin(kFolder, c.file);
        // The same object is probed and then loaded, which also shows that Load starts afresh each
        // time.
        EXPECT_EQ(load(plugin, true), c.probeUsable);
        EXPECT_EQ(plugin.IsUsable(), c.probeUsable);
        EXPECT_FALSE(plugin.IsLoaded());
        EXPECT_FALSE(load(plugin));
        EXPECT_FALSE(plugin.IsLoaded());
        EXPECT_EQ(plugin.ErrorText(), c.error);
        // Never half loaded: every optional entry is callable.
        EXPECT_NE(plugin.Entries().version, nullptr);
        EXPECT_NE(plugin.Entries().notify, nullptr);
    }
}

// The other side of the limits in the failure cases: 128 bytes load, 129 do not.
TEST_F(PluginHostTest, AcceptedFeatureBitsAndTheLargestPrivateMemoryLoad)
{
    for (const char* file : {"tp_accepted_features.so", "tp_private_128.so"}) {
        CDllPlugin plugin(kFolder, file);
        EXPECT_TRUE(load(plugin)) << plugin.ErrorText();
    }
    CDllPlugin plugin(kFolder, "tp_private_128.so");
    ASSERT_TRUE(load(plugin));
    EXPECT_EQ(plugin.PrivateMemorySize(), 128u);
}

TEST_F(PluginHostTest, LinModeLoadsOnlyLinPlugins)
{
    // LIN mode on, a host version, and no console callback.
    SetPluginHostEnvironment({true, "8.23", {}});
    CDllPlugin lin(kFolder, "tp_lin.so");
    EXPECT_TRUE(load(lin)) << lin.ErrorText();
    CDllPlugin can(kFolder, "tp_minimal.so");
    EXPECT_FALSE(load(can));
    EXPECT_EQ(can.ErrorText(), "Plugin DLL does not support LIN");
}

TEST_F(PluginHostTest, DebugConsoleRequestLoadsThePluginTwice)
{
    int consoles = 0;
    // The callback counts instead of opening a console.
    SetPluginHostEnvironment({false, "8.23", [&consoles] { ++consoles; }});
    CallLog log("tp_debug_console.so");
    CDllPlugin plugin(kFolder, "tp_debug_console.so");
    ASSERT_TRUE(load(plugin)) << plugin.ErrorText();
    // BVU is the first round up to the unbinding notice, BV the second after the console has
    // opened; context values and init follow once, in the second round only.
    EXPECT_EQ(log.Text(), "BVUBVC0C2C1C3I");
    EXPECT_EQ(consoles, 1);
    EXPECT_TRUE(plugin.DebugConsoleRequested());
}

TEST_F(PluginHostTest, ColumnsAreCutToTheHostsLimits)
{
    CDllPlugin plugin(kFolder, "tp_columns_41.so");
    ASSERT_TRUE(load(plugin)) << plugin.ErrorText();
    const auto& columns = plugin.DisplayColumns();
    // The count is cut before any column is converted, so the surplus is dropped and the load
    // still succeeds.
    ASSERT_EQ(columns.size(), 40u);
    EXPECT_EQ(columns[0].title, "First");
    // No long title was given, so the title stands in for it.
    EXPECT_EQ(columns[0].longTitle, "First");
    EXPECT_EQ(columns[2].title, "?");
    EXPECT_EQ(columns[2].longTitle, "?");
    EXPECT_EQ(columns[0].widthPixels, 1000u);
    EXPECT_EQ(columns[0].alignment, ColumnAlignment::Left);
    // The sign carries the alignment: the same limit of 60 is negative for a left-aligned column
    // and positive for a right-aligned one.
    EXPECT_EQ(columns[0].textWidth, -60);
    EXPECT_EQ(columns[1].alignment, ColumnAlignment::Right);
    EXPECT_EQ(columns[1].textWidth, 60);

    const processing::ConversionPlugin conversion = MakeConversionPlugin(plugin);
    ASSERT_EQ(conversion.columns.display.size(), 40u);
    EXPECT_EQ(conversion.columns.display[0].widthChars, -60);
    EXPECT_EQ(conversion.libraryFile, kFolder + "/tp_columns_41.so");
    EXPECT_EQ(conversion.contextValues, (std::array<std::uint32_t, 4>{10, 11, 12, 13}));
}

TEST_F(PluginHostTest, ClassIdentifierOfAFileNameWithBlanks)
{
    const fs::path folder = orvek::test::makeScratchFolder();
    fs::copy_file(kFolder + "/tp_sig_view.so", folder / "My Plug.so");
    CDllPlugin plugin(folder.string(), "My Plug.so");
    // A probe is enough, since the version call supplies name and publisher, and they stay after
    // the library has been unbound.
    ASSERT_TRUE(load(plugin, true)) << plugin.ErrorText();
    EXPECT_EQ(plugin.GetClassId(), "DLL::Sig_View::Test_Lab::MY_PLUG.SO");
    // A copy keeps the identity without loading.
    EXPECT_EQ(plugin.Clone()->GetClassId(), "DLL::Sig_View::Test_Lab::MY_PLUG.SO");
}

TEST_F(PluginHostTest, ListOffersThePluginsOfTheCurrentMode)
{
    const fs::path folder = orvek::test::makeScratchFolder();
    for (const char* file : {"tp_minimal.so", "tp_no_version.so", "tp_lin.so", "tp_sig_view.so"})
        fs::copy_file(kFolder + "/" + file, folder / file);
    // A directory with the library extension must not be taken for a plug-in.
    fs::create_directory(folder / "dir.so");

    CDllPlugin active(folder.string(), "tp_sig_view.so");
    ASSERT_TRUE(load(active));
    PluginList list;
    list.AddFolder(folder.string());
    const auto& available = list.Enumerate(&active);
    // Of the five entries in the folder, tp_lin.so falls to the mode filter and dir.so to the
    // directory check; the other three come in name order.
    ASSERT_EQ(available.size(), 3u);
    EXPECT_EQ(available[0]->FileName(), "tp_minimal.so");
    EXPECT_TRUE(available[0]->IsUsable());
    EXPECT_EQ(available[1]->FileName(), "tp_no_version.so");
    // It stays in the list although its probe failed, marked as not usable.
    EXPECT_FALSE(available[1]->IsUsable());
    EXPECT_EQ(available[2]->FileName(), "tp_sig_view.so");
    EXPECT_EQ(available[2]->GetClassId(), active.GetClassId());
    // The active plug-in is loaded, its copy in the list is not.
    EXPECT_FALSE(available[2]->IsLoaded());
    // A second call returns the same vector, whatever it is passed as active plug-in.
    EXPECT_EQ(&list.Enumerate(nullptr), &available);

    SetPluginHostEnvironment({true, "8.23", {}});
    // The first list keeps its result, so the new mode needs a list of its own.
    PluginList linList;
    linList.AddFolder(folder.string());
    const auto& lin = linList.Enumerate(nullptr);
    // tp_no_version.so is gone here as well: it never reported the LIN feature and so counts as a
    // plug-in of the other mode.
    ASSERT_EQ(lin.size(), 1u);
    EXPECT_EQ(lin[0]->FileName(), "tp_lin.so");
}

TEST(PluginNamesTest, NamesThatArePathsAreRefused)
{
    // The built-in names are matched by prefix before the path check. Both kinds of slash are
    // refused, and so is a bare "..".
    const std::pair<const char*, PluginNameKind> cases[] = {
        {"", PluginNameKind::None},
        {"internal_class:CanFdPlugin", PluginNameKind::CanFd},
        {"internal_class:CDbcPlugin", PluginNameKind::Dbc},
        {"decoder.so", PluginNameKind::Library},
        {"My Plug.dll", PluginNameKind::Library},
        {"/tmp/evil.so", PluginNameKind::Refused},
        {"../evil.so", PluginNameKind::Refused},
        {"sub/evil.so", PluginNameKind::Refused},
        {"..", PluginNameKind::Refused},
        {"C:\\plugins\\evil.dll", PluginNameKind::Refused},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(ClassifyPluginName(name), kind) << name;
}

}  // namespace
}  // namespace plugins
