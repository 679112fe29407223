// The built-in DBC and CANopen plug-in loaded through the host with a profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_records.h"
#include "plugin_dbc/dbc_plugin.h"
#include "settings_dialog.h"
#include "testsupport/test_folders.h"
#include "win/profile.h"

namespace plugins {
namespace {

namespace fs = std::filesystem;

// Builds a frame whose length byte holds the data size, with 0x10 added for a remote request: no
// data and remote gives 0x10. The data must fit into frame.data, as the copy has no bound of its
// own.
CapturedFrame frameOf(std::uint32_t id, std::vector<std::uint8_t> data, bool remote = false)
{
    CapturedFrame frame{};
    frame.id = id;
    frame.len = std::uint8_t(data.size() | (remote ? 0x10 : 0));
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

class DbcPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Times are formatted as local time, so a fixed zone keeps the texts the same on every
        // machine; tzset() makes the C library read the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        SetPluginHostEnvironment({});
        profile_ = (orvek::test::makeScratchFolder() / "profile.qrmini").string();
    }

    void load(const std::string& dbcFile, bool canopen)
    {
        // The plug-in reads its settings from the profile during Load(), so the three keys are
        // written first. DBC is switched on in each test, and loading must succeed even when the
        // database file is missing.
        win::WritePrivateProfileString(kDbcPluginClassId, "Settings", dbcFile, profile_);
        win::WritePrivateProfileString(kDbcPluginClassId, "DBC", std::string("1"), profile_);
        win::WritePrivateProfileString(kDbcPluginClassId, "CANopen", std::string(canopen ? "1" : "0"), profile_);
        PluginLoadOptions options;
        options.profilePath = profile_;
        ASSERT_TRUE(plugin_.Load(options)) << plugin_.ErrorText();
    }

    std::vector<std::string> cells(const CapturedFrame& frame, std::uint32_t flags = LUMORA_CONTEXT_CELLS,
                                   std::uint32_t contextValue = 0)
    {
        CPluginContext context{};
        context.size = sizeof context;
        context.contextValue = contextValue;
        context.flags = flags;
        // The context gets a private copy of the frame, so the caller's const frame stays out of
        // the plug-in's reach.
        CapturedFrame copy = frame;
        context.frame = &copy;
        context.timeRecord = &time_;
        std::uint32_t count = 0;
        PluginColumnValue* values = nullptr;
        std::vector<std::string> texts;
        // A refused call comes back as an empty list, which is how the test of the background
        // conversion recognises it.
        if (plugin_.Entries().getDisplay(&context, &count, &values) == 0)
            return texts;
        // The texts are copied into strings, so a result can still be compared after a later call
        // into the plug-in.
        for (std::uint32_t i = 0; i < count; ++i)
            texts.emplace_back((flags & LUMORA_CONTEXT_TOOL_TIP) ? values[i].toolTip : values[i].text);
        return texts;
    }

    // The result is indexed by column first and row second: [0] is the title column and [3] the
    // raw values. Columns may differ in their number of rows.
    std::vector<std::vector<std::string>> detail(const CapturedFrame& frame)
    {
        CPluginContext context{};
        context.size = sizeof context;
        context.flags = LUMORA_CONTEXT_CELLS;
        CapturedFrame copy = frame;
        context.frame = &copy;
        context.timeRecord = &time_;
        PluginDetailInfo* info = nullptr;
        std::vector<std::vector<std::string>> columns;
        if (plugin_.Entries().getDetailText(&context, &info) == 0 || !info)
            return columns;
        for (std::uint32_t c = 0; c < info->columnCount; ++c) {
            columns.emplace_back();
            for (std::uint32_t r = 0; r < info->columns[c]->rowCount; ++r)
                columns.back().emplace_back(info->columns[c]->rows[r]);
        }
        return columns;
    }

    std::string profile_;
    CDbcPlugin plugin_;
    // The last value is the frame number, which the signal view shows as "FrameNo:7".
    FrameTimeRecord time_{0, 0, 0, 0, 0, 0, 7};
};

TEST_F(DbcPluginTest, ColumnsOfDbcAndCanopen)
{
    load(std::string(DBC_FIXTURES) + "/vehicle.dbc", true);
    EXPECT_EQ(plugin_.Name(), "DBC+CANopen");
    const auto& columns = plugin_.DisplayColumns();
    // Six CANopen columns (0-5), the signal column (6) and eight name and value pairs (7-22) make
    // 23.
    ASSERT_EQ(columns.size(), 23u);
    EXPECT_EQ(columns[0].title, "Co:Node");
    EXPECT_EQ(columns[0].alignment, ColumnAlignment::Right);
    EXPECT_EQ(columns[6].title, "Signals (tooltip)");
    EXPECT_EQ(columns[22].title, "Value 8");
    EXPECT_EQ(plugin_.RetitledColumnCount(), 2u);
    EXPECT_EQ(plugin_.RetitledColumns()[0].title, "Message");
    EXPECT_TRUE(plugin_.HasSignalView());
    EXPECT_TRUE(plugin_.HasSetupDialog());
    EXPECT_FALSE(plugin_.HasSendListEditor());
}

TEST_F(DbcPluginTest, SignalsWithScalingValueTextsAndByteOrders)
{
    load(std::string(DBC_FIXTURES) + "/vehicle.dbc", false);
    // Speed 1000 * 0.5, Temp 60 - 40, Gear 1, Pressure 0x1234 big-endian, Offset 10 - 100.
    const std::vector<std::string> texts = cells(frameOf(0x100, {0xE8, 0x03, 60, 0x01, 0x12, 0x34, 10, 0}));
    // Without CANopen the 17 signal columns come first, followed by the two retitled ones at 17
    // and 18. Signal k, counted from 0, has its name at 1 + 2k and its value at 2 + 2k, so
    // Pressure (k = 3) is at 7 and 8.
    ASSERT_EQ(texts.size(), 19u);
    EXPECT_EQ(texts[0], "       5");
    EXPECT_EQ(texts[1], "Speed");
    EXPECT_EQ(texts[2], "   500.000 rpm");
    EXPECT_EQ(texts[4], "        20 degC");
    EXPECT_EQ(texts[6], "     First");
    EXPECT_EQ(texts[7], "Pressure");
    EXPECT_EQ(texts[8], "      4660 kPa");
    EXPECT_EQ(texts[10], "       -90 ");
    EXPECT_EQ(texts[17], "Engine data");
    EXPECT_EQ(texts[18], "Sender:Engine ");

    // One byte of the eight expected: the length is marked "1/8!" and signals that reach beyond
    // the first byte have no raw value.
    const auto rows = detail(frameOf(0x100, {0xE8}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "Engine data");
    EXPECT_EQ(rows[0][1], "Id:0x100 (256)");
    EXPECT_EQ(rows[0][3], "FrameNo:7 Len:1/8!");
    EXPECT_EQ(rows[3][1], "[too short]");
    EXPECT_EQ(rows[3][0], "[too short]");

    const auto full = detail(frameOf(0x100, {0xE8, 0x03, 60, 0x01, 0x12, 0x34, 10, 0}));
    // Raw values keep the byte order of the frame, so E8 03 reads as 1000 little-endian and 12 34
    // as 4660 big-endian.
    EXPECT_EQ(full[3][0], "[ E8 03 ] 1000");
    EXPECT_EQ(full[3][3], "[ 12 34 ] 4660");

    // Multiplexed groups: page 2 selects the signed current.
    const std::vector<std::string> muxed = cells(frameOf(0x200, {2, 0x9C, 0xFF, 0, 0, 0, 0, 0}));
    // Only the signals of the selected page count. The bytes 9C FF are -100 as a signed 16-bit
    // value, shown scaled as -10.000.
    EXPECT_EQ(muxed[0], "       2");
    EXPECT_EQ(muxed[3], "Current");
    EXPECT_EQ(muxed[4], "   -10.000 A");
    EXPECT_EQ(muxed[18], "Sender:Engine Mux:Page");

    // A message longer than 8 bytes is named unsupported.
    const std::vector<std::string> long29 = cells(frameOf(0x38FEF1FE, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(long29[18], "<DBC unsupp.>");
    // 0x20000000 marks a 29-bit identifier and is not part of the number, so 0x38FEF1FE appears as
    // 0x18FEF1FE.
    EXPECT_EQ(detail(frameOf(0x38FEF1FE, {1}))[0][0], "<DBC unsup.> Id29:0x18FEF1FE (419361278)");

    // The background conversion is refused.
    EXPECT_TRUE(cells(frameOf(0x100, {1}), LUMORA_CONTEXT_CELLS, LUMORA_CONTEXT_INDEX_BACKGROUND_CONVERSION).empty());
}

TEST_F(DbcPluginTest, CanopenRemoteFramesInTheSignalView)
{
    load(std::string(DBC_FIXTURES) + "/vehicle.dbc", true);
    // A remote request makes sense for a transmit PDO (0x181) but not for a receive PDO (0x201),
    // which is marked "n/a!".
    EXPECT_EQ(detail(frameOf(0x181, {}, true))[0][3], "FrameNo:7 RTR");
    EXPECT_EQ(detail(frameOf(0x201, {}, true))[0][3], "FrameNo:7 RTR:n/a!");
    // 0x85 is state 5, operational, with the toggle bit 0x80 set; the state name must ignore that
    // bit.
    const std::vector<std::string> texts = cells(frameOf(0x701, {0x85}));
    EXPECT_EQ(texts[1], "H.BEAT");
    EXPECT_EQ(texts[2], "Operational");
}

TEST_F(DbcPluginTest, MissingDatabaseIsAMessageNotAFailure)
{
    load("/nonexistent/vehicle.dbc", false);
    // Load() has succeeded at this point, so the error is reported through the message alone and
    // the plug-in offers no columns.
    EXPECT_EQ(plugin_.InitMessage(), "Plugin (internal_class:CDbcPlugin) returns message:\n\nCannot open file:\n"
                                     "/nonexistent/vehicle.dbc");
    EXPECT_TRUE(plugin_.DisplayColumns().empty());
    EXPECT_EQ(plugin_.RetitledColumnCount(), 0u);
}

}  // namespace
}  // namespace plugins

namespace plugins::dbc {
namespace {

TEST(DbcSettingsDialogTest, PathDecidesDbcAndOk)
{
    // QApplication keeps references to argc and argv, so they are static like the application
    // itself, which must exist before the first widget.
    static int argc = 1;
    static char name[] = "plugin_dbc_test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    DbcPluginSettings settings;
    CDbcPluginSettingsDlg dialog(nullptr, settings, false);
    auto* ok = dialog.findChild<QPushButton*>("control1");
    auto* enable = dialog.findChild<QCheckBox*>("control1507");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(enable->isEnabled());
    // setText() emits textChanged as typing does, so the path alone ticks DBC and enables OK.
    dialog.findChild<QLineEdit*>("control1492")->setText("/data/vehicle.dbc");
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(ok->isEnabled());
    // With the variable set, the dialog is also saved as a picture into that folder; the checks do
    // not depend on it.
    if (const char* folder = std::getenv("LUMORA_SCREENSHOTS")) {
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString::fromLatin1(folder) + "/dbc_settings.png");
    }
    dialog.findChild<QPushButton*>("control1503")->click();
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(ok->isEnabled());
    // CANopen needs no file, so OK comes back although the path is empty.
    dialog.findChild<QCheckBox*>("control1504")->click();
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(dialog.Settings().canopen);

    CDbcPluginSettingsDlg lin(nullptr, settings, true);
    EXPECT_EQ(lin.windowTitle(), "DBC Plugin Settings");
    // The dialog is never shown, so isVisible() would be false for each of its widgets; isHidden()
    // tells whether this one was hidden explicitly.
    EXPECT_TRUE(lin.findChild<QCheckBox*>("control1504")->isHidden());
}

}  // namespace
}  // namespace plugins::dbc
