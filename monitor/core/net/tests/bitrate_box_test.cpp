/*
 * Checks how the bitrate field turns typed text or a list choice into a bitrate word, and how
 * words reported by a driver turn back into text, a label and sending rights. Most tests fill a
 * BitrateBox with the CAN or LIN list, set its text or selection and call one conversion, which
 * may also rewrite the box. The last tests rebuild the list around a table of user entries and
 * check what happens to the selection and the typed text.
 */
#include "net/bitrate_box.h"

#include <gtest/gtest.h>

namespace {

using namespace net;

// One input with the expected word and the state the box must be in afterwards, since the
// conversion normalises both selection and text.
struct WordCase {
    const char* text;
    int selection;  // -1: typed
    std::uint32_t word;
    int selectedAfter;
    const char* textAfter;
};

TEST(BitrateBox, TextsAndSelectionsGiveTheirWords)
{
    // A CAN rate is typed in kbit/s. One that is in the list selects its entry and takes its text,
    // so "83" becomes entry 10, "83.3". Others give 0x20000000 plus the rate in bit/s, so "125.5"
    // gives 125500, and stay typed. Four hex digits are a register value: "001c" gives 0x80000000
    // + 0x1C and moves to entry 18 in upper case, while "1C" is refused. Refused text is left as
    // typed.
    const WordCase cases[] = {
        {"250", -1, 4, 6, "250.0"},
        {"83", -1, 16, 10, "83.3"},
        {"66", -1, 8, 11, "66.6"},
        {"12", -1, 12, 15, "12.5"},
        {"1000", -1, 0, 1, "1000"},
        {"default", -1, kDefaultBitrate, 0, "DEFAULT"},
        {"125.5", -1, 0x20000000 + 125500, -1, "125.5"},
        {"47", -1, 0x20000000 + 47000, -1, "47"},
        {"1C", -1, kInvalidBitrate, -1, "1C"},
        {"001c", -1, 0x8000001C, 18, "001C"},
        {"12.5.1", -1, kInvalidBitrate, -1, "12.5.1"},
        {"0", -1, kInvalidBitrate, -1, "0"},
        {"", -1, kInvalidBitrate, -1, ""},
        {"FFFFFFFF", -1, kInvalidBitrate, -1, "FFFFFFFF"},
        {"500.0", 4, 2, 4, "500.0"},
        {"AUTO", 19, VYLAN_BAUD_AUTO, 19, "AUTO"},
        {"BTR", 17, VYLAN_BAUD_BTR, 18, "####"},
    };
    for (const auto& c : cases) {
        BitrateBox box;
        FillCanBitrateList(box);
        box.selection = c.selection;
        box.text = c.text;
        bool changed = false;
        BitrateSettingRecord setting{};
        EXPECT_EQ(GetBitrateWord(box, false, &setting, nullptr, &changed), c.word) << c.text;
        EXPECT_EQ(box.selection, c.selectedAfter) << c.text;
        EXPECT_EQ(box.text, c.textAfter) << c.text;
        // The flag follows the selection and not the text: "250" moves from -1 to 6 and reports a
        // change, "47" stays at -1 and reports none.
        EXPECT_EQ(changed, c.selectedAfter != c.selection) << c.text;
    }
}

TEST(BitrateBox, ATypedRegisterValueStaysInItsEntryAndDecodes)
{
    BitrateBox box;
    FillCanBitrateList(box);
    box.text = "4d1c";
    BitrateSettingRecord setting{};
    // The word is 0x80000000 + 0x4D1C. The setting record holds the bare 0x4D1C, because its mode
    // already tells that it is a register value.
    EXPECT_EQ(GetBitrateWord(box, false, &setting), 0x80004D1Cu);
    EXPECT_EQ(setting.mode, VYLAN_BITRATE_MODE_BTR);
    EXPECT_EQ(setting.nominal.value, 0x4D1Cu);
    EXPECT_EQ(box.items[kRegisterEntry].text, "4D1C");
    // Chosen again from the list, the entry keeps its value.
    box.selection = kRegisterEntry;
    EXPECT_EQ(GetBitrateWord(box, false), 0x80004D1Cu);
}

TEST(BitrateBox, TheLabelTellsWhatTheFieldHolds)
{
    BitrateBox box;
    FillCanBitrateList(box);
    const struct {
        const char* text;
        const char* label;
    } typed[] = {
        {"1A2B", "&BTR:"},    {"xyz", "&Bitrate?"},  {"250.5", "&Bitrate:"},
        {"250", "&Bitrate:"}, {"1000", "&Bitrate:"}, {"DEFAULT", "&Bitrate:"},
        {"1-2", "&Bitrate:"}, {"47", "&Bitrate:"},   {"12.5.1", "&Bitrate?"},
    };
    // "1A2B" is labelled as a register value, but "1000", which is also four hex digits, counts as
    // a rate because the list has it.
    for (const auto& c : typed) {
        box.text = c.text;
        EXPECT_STREQ(BitrateLabelText(false, false, box), c.label) << c.text;
    }
    box.text = "xyz";
    // The first flag forces the register label even on text that would get a question mark. The
    // second flag overrides the first.
    EXPECT_STREQ(BitrateLabelText(true, false, box), "&BTR:");
    EXPECT_STREQ(BitrateLabelText(true, true, box), "&Bitrate:");
    EXPECT_STREQ(BitrateLabelForSelection(kDefaultEntry), "&Bitrate:");
    EXPECT_STREQ(BitrateLabelForSelection(kBtrEntry), "&BTR:");
    EXPECT_STREQ(BitrateLabelForSelection(kRegisterEntry), "&BTR:");
    EXPECT_STREQ(BitrateLabelForSelection(kAutoEntry), "&Bitrate:");
}

TEST(BitrateBox, ARunningNetShowsWhatTheDriverReports)
{
    BitrateBox box;
    FillCanBitrateList(box);
    // The two $1C00 words differ in bit 0x40000000, which makes the net listen-only and bars
    // sending. The two CAN FD rows share one word, so there the answer comes from the last member.
    // A given name such as "My rate" replaces the driver's text, and the label then follows the
    // name.
    const struct {
        DriverBitrate bitrate;
        const char* text;  // null: the word's short text
        const char* label;
        bool listenOnly;
        bool sendingAllowed;
    } cases[] = {
        {{false, 0, "", "", false}, "????", "&Bitrate?", false, false},
        {{true, 0x80001C00, "BTR $1C00(hex)", "", false}, "BTR $1C00(hex)", "&BTR:", false, true},
        {{true, 0xC0001C00, "BTR $1C00(hex)", "", false}, "BTR $1C00(hex)", "&BTR:", true, false},
        // The label of a CAN FD text follows the typed-text rule.
        {{true, VYLAN_BAUD_FD, "500/2000", "", true}, "FD 500/2000", "&Bitrate?", true, false},
        {{true, VYLAN_BAUD_FD, "500/2000", "", false}, "FD 500/2000", "&Bitrate?", false, true},
        {{true, 0x80001C00, "BTR $1C00(hex)", "My rate", false}, "My rate", "&Bitrate:", false, true},
        {{true, 0xFFFFFF, "", "", false}, nullptr, "&Bitrate:", false, false},
        {{true, 0x7FFFFFFF, "", "", false}, nullptr, "&Bitrate:", false, false},
    };
    for (const auto& c : cases) {
        const DriverBitrateView view = ViewOfDriverBitrate(c.bitrate, box);
        if (c.text) {
            EXPECT_EQ(view.text, c.text) << std::hex << c.bitrate.word;
        } else {
            // For these words the exact wording is left open, but the field must not be blank.
            EXPECT_FALSE(view.text.empty());
        }
        if (c.text) {
            EXPECT_STREQ(view.label, c.label) << view.text;
        }
        EXPECT_EQ(view.listenOnly, c.listenOnly) << std::hex << c.bitrate.word;
        EXPECT_EQ(view.sendingAllowed, c.sendingAllowed) << std::hex << c.bitrate.word;
    }
}

TEST(BitrateBox, LinRatesAreNumericBetweenTheLimits)
{
    BitrateBox box;
    FillLinBitrateList(box);
    // LIN rates are read in bit/s: "1000" gives 1000 here, while in the CAN list it means 1000
    // kbit/s. 1000 is the lowest rate taken, as 999 is refused.
    const std::pair<const char*, std::uint32_t> cases[] = {{"19200", 0x20000000 + 19200}, {"DEFAULT", kDefaultBitrate},
                                                           {"1000", 0x20000000 + 1000},   {"20001", kInvalidBitrate},
                                                           {"999", kInvalidBitrate},      {"x", kInvalidBitrate}};
    for (const auto& [text, word] : cases) {
        box.text = text;
        EXPECT_EQ(GetBitrateWord(box, true), word) << text;
    }
}

TEST(BitrateBox, UserEntriesFollowTheInterfaceAndKeepTheSelection)
{
    BitrateBox box;
    FillCanBitrateList(box);
    processing::BitrateTable table;
    BitrateTableFlags flags;
    const NetInterfaceRecord fd{"ROZ_IVEZERUVA", VYLAN_FEATURE_CAN_FD, 80000000, 6};
    // The rebuild fills the table and the flags as well as the box, so the same objects must be
    // passed to later rebuilds.
    RebuildBitrateList(box, table, flags, &fd, false, false);
    ASSERT_EQ(table.size(), 9u) << "a CAN FD net gets the default entries once";
    EXPECT_TRUE(flags.defaultsAdded);
    // The list runs in the order of fixed entries, the nine user entries, then the configurator
    // entry, so a user entry's index minus kFirstUserEntry is its index in the table.
    ASSERT_EQ(box.items.size(), std::size_t(kFirstUserEntry + 9 + 1));
    EXPECT_EQ(box.items.back().text, kConfiguratorText);
    EXPECT_TRUE(box.IsConfigurator(int(box.items.size()) - 1));

    // The third entry is chosen: its setting is the word's record.
    box.Select(kFirstUserEntry + 2);
    BitrateSettingRecord setting{};
    const processing::BitrateEntry* entry = nullptr;
    EXPECT_EQ(GetBitrateWord(box, false, &setting, &entry), VYLAN_BAUD_FD);
    // The pointer handed out is the table's own entry and not a copy, so it must not be used after
    // the table drops that entry.
    EXPECT_EQ(entry, table[2].get());
    EXPECT_EQ(setting.nominal.value, 4u);
    EXPECT_EQ(setting.data.value, 0x13u);

    // The net can no longer be probed: only the fixed entries stay and the
    // selection falls back to DEFAULT.
    RebuildBitrateList(box, table, flags, nullptr, true, false);
    EXPECT_EQ(box.items.size(), std::size_t(kFirstUserEntry + 1));
    EXPECT_EQ(box.selection, 0);

    // A table edited for CAN FD gets no defaults.
    processing::BitrateTable edited;
    BitrateTableFlags editedFlags{true, false};
    RebuildBitrateList(box, edited, editedFlags, &fd, false, true);
    EXPECT_TRUE(edited.empty());
    EXPECT_FALSE(editedFlags.defaultsAdded);
}

// Typed text has no list entry that could vanish, so it stays at -1 where a lost user entry falls
// back to DEFAULT.
TEST(BitrateBox, TypedTextSurvivesARebuild)
{
    BitrateBox box;
    FillCanBitrateList(box);
    box.text = "47";
    processing::BitrateTable table;
    BitrateTableFlags flags;
    RebuildBitrateList(box, table, flags, nullptr, true, true);
    EXPECT_EQ(box.selection, -1);
    EXPECT_EQ(box.text, "47");
}

}  // namespace
