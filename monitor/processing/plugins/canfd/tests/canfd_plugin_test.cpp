// The built-in CAN FD plug-in through the host, and its frame editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include "core/frame_records.h"
#include "plugin_canfd/canfd_entry_points.h"
#include "plugin_canfd/canfd_plugin.h"
#include "plugin_canfd/fd_frame_editor.h"

namespace plugins {
namespace {

// Built on the first call and kept until the process ends. argc and argv are static as well,
// because QApplication holds on to them for its whole life.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "plugin_canfd_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Each test gets its own plug-in, frame and time record, the last two zeroed. The helpers pass
// pointers to frame_ and time_, so a test sets these members first and then asks for the text.
class CanFdPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPluginHostEnvironment({});
        // A failed ASSERT in SetUp keeps the test body from running, so no test calls entry points
        // that were not loaded.
        ASSERT_TRUE(plugin_.Load({})) << plugin_.ErrorText();
    }

    std::string display(std::uint32_t flags, std::uint32_t contextValue = 0)
    {
        CPluginContext context{};
        context.size = sizeof context;
        context.contextValue = contextValue;
        context.flags = flags;
        context.frame = &frame_;
        context.timeRecord = &time_;
        std::uint32_t count = 0;
        PluginColumnValue* values = nullptr;
        if (plugin_.Entries().getDisplay(&context, &count, &values) == 0)
            return "<none>";
        EXPECT_EQ(count, 1u);
        return (flags & LUMORA_CONTEXT_CELLS) ? values[0].text : values[0].toolTip;
    }

    // The byte view of the current frame_ and time_. It is fetched again after every change to
    // them, since the earlier info describes the earlier frame.
    PluginDetailInfo* detail()
    {
        CPluginContext context{};
        context.size = sizeof context;
        context.flags = LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_SCROLLING_VIEW;
        context.frame = &frame_;
        context.timeRecord = &time_;
        PluginDetailInfo* info = nullptr;
        EXPECT_EQ(plugin_.Entries().getDetailText(&context, &info), 1u);
        return info;
    }

    CanFdPlugin plugin_;
    CapturedFrame frame_{};
    FrameTimeRecord time_{};
};

TEST_F(CanFdPluginTest, ColumnAndFlagsOfTheLoadedPlugin)
{
    EXPECT_EQ(plugin_.Name(), "CAN FD");
    EXPECT_EQ(plugin_.GetClassId(), "Lumora::Orvek::CLS_CAN_FD_Plugin");
    ASSERT_EQ(plugin_.DisplayColumns().size(), 1u);
    const PluginColumn& column = plugin_.DisplayColumns()[0];
    EXPECT_EQ(column.title, "FD Data");
    EXPECT_EQ(column.textWidth, -60);
    EXPECT_TRUE(column.fixedFont);
    EXPECT_TRUE(column.sendListEditable);
    EXPECT_TRUE(plugin_.HandlesCanFd());
    EXPECT_TRUE(plugin_.HasSignalView());
    EXPECT_TRUE(plugin_.HasSendListEditor());
}

TEST_F(CanFdPluginTest, SixtyFourBytesInTheListToolTipAndSendList)
{
    // The low bits carry the data length: 64 here comes back as [len:64] at the end of the cell.
    time_.flags = 0x0100 | 64;
    for (int i = 0; i < 64; ++i)
        frame_.data[i] = std::uint8_t(i);
    const std::string cell = display(LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_SCROLLING_VIEW);
    // Eight bytes form a group, one blank parts the groups, and a second blank follows byte 31,
    // halfway through the 64.
    EXPECT_EQ(cell, "0001020304050607 08090A0B0C0D0E0F 1011121314151617 18191A1B1C1D1E1F  "
                    "2021222324252627 28292A2B2C2D2E2F 3031323334353637 38393A3B3C3D3E3F  [len:64]");
    EXPECT_EQ(display(LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_SEND_LIST).find("[len"), std::string::npos);
    const std::string tip = display(LUMORA_CONTEXT_TOOL_TIP);
    // 43 characters are the heading with its line break (13) and the start of the first row (30):
    // the offset takes 5, eight bytes take 3 each, and one more blank sets off the next eight.
    EXPECT_EQ(tip.substr(0, 43), "CAN FD data:\n00h: 00 01 02 03 04 05 06 07  ");
    // Refused: background conversion, conversion on request, classic frames.
    EXPECT_EQ(display(LUMORA_CONTEXT_CELLS, LUMORA_CONTEXT_INDEX_BACKGROUND_CONVERSION), "<none>");
    EXPECT_EQ(display(LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_TEXT_CONVERSION), "<none>");
    time_.flags = 8;
    EXPECT_EQ(display(LUMORA_CONTEXT_CELLS), "<none>");
    // For a classic frame the cell is refused, but a tool tip in the static view still answers,
    // with "n/a".
    EXPECT_EQ(display(LUMORA_CONTEXT_TOOL_TIP | LUMORA_CONTEXT_STATIC_VIEW), "n/a");
}

TEST_F(CanFdPluginTest, ByteViewOfClassicAndFdFrames)
{
    frame_.id = 0x123;
    frame_.len = 3;
    frame_.data[0] = 1;
    frame_.data[1] = 2;
    frame_.data[2] = 3;
    time_.flags = 3;
    time_.frameNumber = 9;
    PluginDetailInfo* info = detail();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->columnCount, 4u);
    EXPECT_STREQ(info->columns[0]->rows[0], "[11-bit]");
    EXPECT_STREQ(info->columns[0]->rows[1], "Id:0x123 (291)");
    EXPECT_STREQ(info->columns[0]->rows[3], "FrameNo:9 Len:3");
    ASSERT_EQ(info->columns[3]->rowCount, 1u);
    EXPECT_STREQ(info->columns[1]->rows[0], "data byte  0-7");
    // A classic row has eight places; the three bytes fill the first ones and "--" the other five.
    EXPECT_STREQ(info->columns[3]->rows[0], "     01 02 03 -- -- -- -- -- ");
    // The bytes 1, 2 and 3 have no printable form, so each shows as "_".
    EXPECT_STREQ(info->columns[2]->rows[0], "(text:) ___");

    frame_.id = 0x20000001;
    time_.flags = 0x0100 | 0x0400 | 20;
    std::memcpy(frame_.data, "ABCDEFGHIJKLMNOPQRST", 20);
    info = detail();
    EXPECT_STREQ(info->columns[0]->rows[0], "[29-bit|FD-BRS]");
    // FD rows hold 16 bytes, so 20 bytes take two rows. The label of the second ends at the last
    // byte present, 19, while its hex text is padded with twelve "--".
    ASSERT_EQ(info->columns[3]->rowCount, 2u);
    EXPECT_STREQ(info->columns[1]->rows[1], "data byte 16-19");
    EXPECT_STREQ(info->columns[3]->rows[0], "00h: 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50 ");
    EXPECT_STREQ(info->columns[3]->rows[1], "10h: 51 52 53 54 -- -- -- --  -- -- -- -- -- -- -- -- ");
    // Eight blanks stand below the "(text:) " of the first row, so the characters line up.
    EXPECT_STREQ(info->columns[2]->rows[1], "        QRST");

    // time_.flags still holds the FD bits of the step before, yet the title shows a status frame:
    // the id decides first.
    frame_.id = 0x40000000;
    frame_.len = 6;
    frame_.data[1] = 0x40;
    info = detail();
    EXPECT_STREQ(info->columns[0]->rows[0], "<VYLAN Status> (0)");
    EXPECT_STREQ(info->columns[2]->rows[0], "Warning limit");
}

TEST(FdFrameEditorTest, ChoicesOfTheLengthBox)
{
    using namespace canfd;
    EXPECT_EQ(ComboEntryFor(0, 0x10), kComboRemote);
    EXPECT_EQ(ComboEntryFor(0, 5), 5);
    EXPECT_EQ(ComboEntryFor(kAttributeFd | 7, 0), 17);
    // 13 is no CAN FD length and moves up to 16. The FD entries follow the allowed lengths: 7 is
    // entry 17, 8 is 18, 12 is 19 and 16 is 20.
    EXPECT_EQ(ComboEntryFor(kAttributeFd | 13, 0), 20);
    EXPECT_EQ(ComboEntryFor(kAttributeFd | 64, 0), 25);
    EXPECT_EQ(DecodeComboEntry(23).length, 32u);
    EXPECT_TRUE(DecodeComboEntry(kComboRemote).remote);
    EXPECT_EQ(DecodeComboEntry(kComboRemote).length, 0u);
    bool replaced = false;
    EXPECT_EQ(SanitizeHexByte("G", &replaced), "0");
    EXPECT_TRUE(replaced);
    // replaced is still true from the call above, so this also checks that valid input clears it.
    EXPECT_EQ(SanitizeHexByte("3F", &replaced), "3F");
    EXPECT_FALSE(replaced);
}

TEST(FdFrameEditorTest, EditingAnEntryInTheDialog)
{
    application();
    // Eight bytes of header and room for 64 data bytes. Byte 4 holds the length, and the data
    // starts at byte 8.
    std::uint8_t frame[72] = {};
    frame[4] = 2;
    frame[8] = 0xAB;
    char description[] = "brake";
    PluginSendlistEntry entry{};
    entry.size = sizeof entry;
    entry.frame = frame;
    entry.description = description;
    entry.row = 4;
    entry.column = 1;
    // No timer is queued yet, so this call must return before a modal dialog opens; otherwise the
    // test would hang.
    EXPECT_EQ(canfd::EditSendlistDlg(&entry), -1);
    entry.column = 0;

    // Typing "g" leaves "0"; two valid characters move on; RTR is a remote request.
    QTimer::singleShot(0, [] {
        // EditSendlistDlg blocks in the dialog's own event loop, and the timer fires there. It
        // therefore has to be queued before the call, and the lambda must close the dialog.
        auto* dialog = dynamic_cast<canfd::CEditFdFrameDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Edit CAN FD Frame [Row: 4, brake]");
        if (const char* folder = std::getenv("LUMORA_SCREENSHOTS"))
            dialog->grab().save(QString::fromLatin1(folder) + "/fd_frame_editor.png");
        auto* first = dialog->findChild<QLineEdit*>("control1484");
        auto* second = dialog->findChild<QLineEdit*>("control1485");
        // The length of 2 enables the first two byte fields and leaves the third disabled.
        EXPECT_TRUE(second->isEnabled());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>("control1486")->isEnabled());
        first->setFocus();
        first->selectAll();
        QTest::keyClicks(first, "g");
        EXPECT_EQ(first->text(), "0");
        first->selectAll();
        QTest::keyClicks(first, "5c");
        EXPECT_EQ(first->text(), "5C");
        // focusWidget() names the dialog's focus child even when the window is not active, as can
        // happen on a test machine.
        EXPECT_EQ(dialog->focusWidget(), second);
        dialog->findChild<QComboBox*>("control1483")->setCurrentIndex(canfd::kComboRemote);
        dialog->accept();
    });
    ASSERT_EQ(canfd::EditSendlistDlg(&entry), 0);
    // The remote choice replaces the old length 2, while the typed 5C is still stored in the first
    // data byte.
    EXPECT_EQ(frame[4], 0x10);
    EXPECT_EQ(frame[8], 0x5C);
    EXPECT_EQ(entry.attributeFlags, 0u);

    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<canfd::CEditFdFrameDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Entry 25 is FD with 64 bytes; the check box adds 0x0400 to the attributes.
        dialog->findChild<QComboBox*>("control1483")->setCurrentIndex(25);
        dialog->findChild<QCheckBox*>("control1079")->setChecked(true);
        dialog->accept();
    });
    ASSERT_EQ(canfd::EditSendlistDlg(&entry), 0);
    // An FD frame keeps its length in attributeFlags, so byte 4 loses the remote mark and stays 0.
    EXPECT_EQ(frame[4], 0);
    EXPECT_EQ(entry.attributeFlags, 0x0100 | 0x0400 | 64);
}

}  // namespace
}  // namespace plugins
