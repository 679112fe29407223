/*
 * Tests the model on small tables in memory and on profiles written to scratch folders, and then
 * the plain functions behind the list dialogs. Most model tests mix in entries the net cannot use,
 * because the table's order and the visible list differ just there, and compare both by name. The
 * expected item numbers are those a dialog would select next.
 */
#include "dialogs/bitrate_config_model.h"

#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"
#include "win/profile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace bitrateconfig;
using processing::BitrateEntry;
using processing::BitrateTable;

constexpr std::uint32_t kClock = 80000000;
// The two nets share clock and controller type and differ in their feature bits, so a difference
// between their lists comes from FD support alone.
const NetRecord kFdNet{"VIRTUAL CAN", 0x28862, kClock, 13};
const NetRecord kClassicNet{"OLD CAN", 0x2, kClock, 13};

// Appends an entry with the defaults of its mode, as if made on a net with the given clock and
// type. The reference stays good while the table grows, since the entry lives on the heap and only
// its owner moves.
BitrateEntry& add(BitrateTable& table, const char* name, std::int16_t mode, bool fd, std::uint32_t clock,
                  std::uint8_t type = 13)
{
    auto entry = std::make_unique<BitrateEntry>(MakeNewEntry(name, mode, fd, {"", 0, clock, type}));
    table.push_back(std::move(entry));
    return *table.back();
}

std::vector<std::string> names(const std::vector<BitrateEntry*>& entries)
{
    std::vector<std::string> result;
    for (const BitrateEntry* entry : entries)
        result.push_back(entry->name);
    return result;
}

std::vector<std::string> names(const BitrateTable& table)
{
    std::vector<std::string> result;
    for (const auto& entry : table)
        result.push_back(entry->name);
    return result;
}

using Names = std::vector<std::string>;

TEST(BitrateConfigModel, ListsOnlyTheEntriesTheNetCanUse)
{
    // One entry for each reason to be listed or hidden. Index and numeric entries are listed
    // whatever their clock, a bit timing needs the net's clock, and register values need its clock
    // and controller type.
    BitrateTable table;
    add(table, "idx", VYLAN_BITRATE_MODE_INDEX, false, 16000000);
    add(table, "btr16", VYLAN_BITRATE_MODE_BTR, false, 16000000);
    add(table, "btrOtherController", VYLAN_BITRATE_MODE_BTR, false, kClock, 0);
    add(table, "btr80", VYLAN_BITRATE_MODE_BTR, false, kClock);
    add(table, "btd40", VYLAN_BITRATE_MODE_TIMING, false, 40000000);
    add(table, "btd80", VYLAN_BITRATE_MODE_TIMING, true, kClock);
    add(table, "num", VYLAN_BITRATE_MODE_NUMERIC, true, 16000000);
    EXPECT_EQ(names(BitrateConfigModel(table, kFdNet).Listed()), (Names{"idx", "btr80", "btd80", "num"}));
    // Without FD on the net, btd80 and num drop out although btd80 has the right clock, because
    // both carry the FD flag.
    EXPECT_EQ(names(BitrateConfigModel(table, kClassicNet).Listed()), (Names{"idx", "btr80"}));
}

TEST(BitrateConfigModel, NewEntriesTakeTheDefaultsOfTheirMode)
{
    const BitrateEntry index = MakeNewEntry("a", VYLAN_BITRATE_MODE_INDEX, true, kFdNet);
    EXPECT_EQ(index.setting.nominal.value, 0u);
    EXPECT_EQ(index.setting.data.value, 19u);
    EXPECT_EQ(index.setting.flags, VYLAN_BITRATE_FLAG_FD);
    EXPECT_EQ(index.controllerClock, kClock);
    EXPECT_EQ(index.controllerType, 13);
    // Without FD the numeric default keeps only its nominal rate; the data rate and the flag must
    // be zero.
    const BitrateEntry classic = MakeNewEntry("", VYLAN_BITRATE_MODE_NUMERIC, false, kFdNet);
    EXPECT_EQ(classic.setting.nominal.value, 500000u);
    EXPECT_EQ(classic.setting.data.value, 0u);
    EXPECT_EQ(classic.setting.flags, 0);
    EXPECT_EQ(MakeNewEntry("", VYLAN_BITRATE_MODE_BTR, false, kFdNet).setting.nominal.value, 0x14u);
    const BitrateEntry timing = MakeNewEntry("", VYLAN_BITRATE_MODE_TIMING, true, kFdNet);
    EXPECT_EQ(timing.setting.nominal.timing.tseg1, 31);
    EXPECT_EQ(timing.setting.data.timing.tseg1, 5);
    // Reads the timing defaults back as rates at 80 MHz: 2 * 40 clock periods give 1 Mbit/s and 2
    // * 8 give 5 Mbit/s.
    std::uint32_t nominal = 0;
    std::uint32_t data = 0;
    processing::GetBitrateEntryValues(timing, &nominal, &data);
    EXPECT_EQ(nominal, 1000000u);
    EXPECT_EQ(data, 5000000u);
}

// The new entry follows the selected one in the list, also where hidden
// entries lie between them, and is stored as these lines.
TEST(BitrateConfigModel, AddedEntryFollowsTheSelectionAndIsStoredAsItsIniLines)
{
    BitrateTable table;
    add(table, "first", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    add(table, "hidden", VYLAN_BITRATE_MODE_TIMING, false, 40000000);
    add(table, "last", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    BitrateConfigModel model(table, kFdNet);
    std::string refusal;
    // Following item 0 means directly behind "first" in the table too, so the new entry comes
    // before "hidden".
    EXPECT_EQ(model.Add("Fast", VYLAN_BITRATE_MODE_TIMING, true, 0, refusal), 1);
    // Both -1 and -2 lie outside the list and append at the end: the third listed entry is item 2,
    // so these become items 3 and 4.
    EXPECT_EQ(model.Add("", VYLAN_BITRATE_MODE_NUMERIC, true, -1, refusal), 3);
    EXPECT_EQ(model.Add("head", VYLAN_BITRATE_MODE_INDEX, false, -2, refusal), 4);
    EXPECT_TRUE(refusal.empty());
    EXPECT_TRUE(model.changed);
    EXPECT_EQ(names(table), (Names{"first", "Fast", "hidden", "last", "", "head"}));
    EXPECT_EQ(names(model.Listed()), (Names{"first", "Fast", "last", "", "head"}));

    // The two added FD entries are copied into a table of their own, which leaves the model's
    // table intact and keeps the expected file short.
    BitrateTable added;
    added.push_back(std::make_unique<BitrateEntry>(*model.EntryAt(1)));
    added.push_back(std::make_unique<BitrateEntry>(*model.EntryAt(3)));
    const auto ini = orvek::test::makeScratchFolder() / "Lumora.ini";
    ASSERT_TRUE(processing::WriteBitrateTable(added, true, ini.string()));
    // The unnamed entry keeps an empty name, and its select text is built from the rates instead:
    // 500000 and 5000000 become FD 500-5000. A named entry repeats its name there.
    EXPECT_EQ(orvek::test::readFile(ini), "[bitrates]\r\n"
                                          "num=2\r\n"
                                          "fd_edited=1\r\n"
                                          "br001_name=Fast\r\n"
                                          "br001_select=Fast\r\n"
                                          "br001_para=Btv:FD:2,31,8,8:2,5,2,2:*,13,80000000\r\n"
                                          "br002_name=\r\n"
                                          "br002_select=FD 500-5000\r\n"
                                          "br002_para=Num:FD:500000:5000000:*,13,80000000\r\n");
}

TEST(BitrateConfigModel, ListNeverGrowsPastWhatCanBeStored)
{
    const auto folder = orvek::test::makeScratchFolder();
    const std::string profile = (folder / "many.qrmini").string();
    // Written key by key: the writer itself stores at most 100.
    win::WritePrivateProfileString("bitrates", "num", "120", profile);
    // Keys count from 1 with three digits, as in br001_para. The longest, br120_para, needs 11
    // characters with its terminator and fits the buffer.
    for (int i = 1; i <= 120; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "br%03d_para", i);
        win::WritePrivateProfileString("bitrates", key, "Num:CC:250000:0:*,0,0", profile);
    }

    BitrateTable table;
    add(table, "own", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    BitrateConfigModel model(table, kFdNet);
    std::vector<std::string> messages;
    model.Import(profile, messages);
    // One own entry leaves room for 99 of the 120, so 21 are left out and named in the single
    // message.
    EXPECT_EQ(table.size(), kListLimit);
    // The imported entries are numeric without FD, which any net can use, so each one that was
    // taken is also listed.
    EXPECT_EQ(model.Listed().size(), kListLimit);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "21 of the profile's 120 bitrates were not imported: the list holds at most 100 bitrates.");

    std::string refusal;
    // A refused entry must leave the table as it was and explain itself in refusal.
    EXPECT_EQ(model.Add("one more", VYLAN_BITRATE_MODE_INDEX, false, 0, refusal), -1);
    EXPECT_EQ(refusal, "The bitrate list holds 100 bitrates, as many as can be stored.\n"
                       "Remove bitrates before adding new ones.");
    EXPECT_EQ(table.size(), kListLimit);
    // Everything the list holds is stored.
    const std::string ini = (folder / "Lumora.ini").string();
    // Writing and reading back shows that the model's limit is no higher than the writer's;
    // otherwise the last entries would vanish on saving.
    ASSERT_TRUE(processing::WriteBitrateTable(table, false, ini));
    BitrateTable stored;
    processing::ReadBitrateTable(false, stored, nullptr, ini);
    EXPECT_EQ(stored.size(), kListLimit);

    // Removing one entry makes room for exactly one, and the new one follows item 0 as usual.
    model.Remove(0);
    EXPECT_EQ(model.Add("fits again", VYLAN_BITRATE_MODE_INDEX, false, 0, refusal), 1);
}

TEST(BitrateConfigModel, RemovingOrderingAndImportingKeepHiddenEntries)
{
    BitrateTable table;
    add(table, "a", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    add(table, "hidden", VYLAN_BITRATE_MODE_BTR, false, 16000000);
    add(table, "b", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    add(table, "c", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    BitrateConfigModel model(table, kFdNet);

    // Listed is copied here, so the swap does not touch the model until Order is called.
    auto order = model.Listed();
    std::swap(order[0], order[2]);
    model.Order(order);
    // The hidden entry keeps its second place, while the listed ones fill the first, third and
    // fourth in the new order.
    EXPECT_EQ(names(table), (Names{"c", "hidden", "b", "a"}));
    EXPECT_EQ(names(model.Listed()), (Names{"c", "b", "a"}));

    EXPECT_EQ(model.Remove(2), 1);  // the last one: the new last is selected
    // The list is now c, b. Removing the first leaves b to move up into row 0, which stays
    // selected.
    EXPECT_EQ(model.Remove(0), 0);
    EXPECT_EQ(names(table), (Names{"hidden", "b"}));
    EXPECT_EQ(model.Remove(0), -1);  // the only one: nothing is left to show
    EXPECT_EQ(names(table), (Names{"hidden"}));

    // These entries go straight into the table behind the model's back, so Refill has to list them
    // before item numbers can be used.
    add(table, "d", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    add(table, "e", VYLAN_BITRATE_MODE_INDEX, false, kClock);
    model.Refill();
    // The list is d, e, so item 1 is e, though it stands third in the table.
    model.RemoveEntries({model.EntryAt(1)});
    EXPECT_EQ(names(table), (Names{"hidden", "d"}));
    // Emptying the list takes the hidden entry along, unlike the removals above.
    model.RemoveAll();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(model.Listed().empty());
}

TEST(BitrateListDialogs, NewEntryModeItemsAndTheCanFdBox)
{
    // The pairs follow the combo's order and are checked in both directions, so a change to only
    // one side of the mapping fails.
    const std::pair<int, std::int16_t> items[] = {{0, VYLAN_BITRATE_MODE_INDEX},
                                                  {1, VYLAN_BITRATE_MODE_NUMERIC},
                                                  {2, VYLAN_BITRATE_MODE_TIMING},
                                                  {3, VYLAN_BITRATE_MODE_BTR}};
    for (const auto& [item, mode] : items) {
        EXPECT_EQ(NewBitrateModeOfItem(item), mode);
        EXPECT_EQ(NewBitrateItemOfMode(mode), item);
    }
    // The automatic mode cannot be chosen for a new entry, and no selection maps to no mode.
    EXPECT_EQ(NewBitrateItemOfMode(VYLAN_BITRATE_MODE_AUTO), -1);
    EXPECT_EQ(NewBitrateModeOfItem(-1), VYLAN_BITRATE_MODE_NONE);

    // The box is enabled only if three conditions hold at once; the next lines break one of them
    // each: register mode, a net without FD, and renaming.
    EXPECT_TRUE(NewBitrateFdEnabled(false, true, 0));
    EXPECT_FALSE(NewBitrateFdEnabled(false, true, 3));
    EXPECT_FALSE(NewBitrateFdEnabled(false, false, 0));
    EXPECT_FALSE(NewBitrateFdEnabled(true, true, 0));

    // Numeric and register modes clear a ticked box, while the timing mode ticks an empty one.
    // Without FD on the net the box stays empty.
    EXPECT_FALSE(NewBitrateFdAfterModeChange(1, true, true));
    EXPECT_FALSE(NewBitrateFdAfterModeChange(3, true, true));
    EXPECT_TRUE(NewBitrateFdAfterModeChange(2, true, false));
    EXPECT_FALSE(NewBitrateFdAfterModeChange(0, false, false));
}

TEST(BitrateListDialogs, OrderAndRemoveLines)
{
    // The entries live on the stack, which is fine because the line functions only shuffle
    // pointers and do not take ownership.
    BitrateEntry a;
    BitrateEntry b;
    BitrateEntry c;
    std::vector<BitrateEntry*> lines{&a, &b, &c};
    EXPECT_EQ(MoveListLine(lines, 0, 1), 1);
    EXPECT_EQ(lines, (std::vector<BitrateEntry*>{&b, &a, &c}));
    EXPECT_EQ(MoveListLine(lines, 0, -1), 0);  // the first stays first
    EXPECT_EQ(MoveListLine(lines, 2, 1), 2);  // the last stays last
    EXPECT_EQ(MoveListLine(lines, 2, -1), 1);
    EXPECT_EQ(lines, (std::vector<BitrateEntry*>{&b, &c, &a}));
    std::vector<BitrateEntry*> one{&a};
    // A single line has no neighbour to change places with and keeps its row.
    EXPECT_EQ(MoveListLine(one, 0, 1), 0);

    std::vector<BitrateEntry*> removed;
    // The lines are b, c, a. Taking the last selects the new last, row 1; taking row 0 then
    // selects c, which moves up; taking c leaves nothing, hence -1.
    EXPECT_EQ(RemoveListLine(lines, 2, removed), 1);
    EXPECT_EQ(RemoveListLine(lines, 0, removed), 0);
    EXPECT_EQ(RemoveListLine(lines, 0, removed), -1);
    EXPECT_TRUE(lines.empty());
    // The removed entries stand in the order they were taken, not in list order.
    EXPECT_EQ(removed, (std::vector<BitrateEntry*>{&a, &b, &c}));
}

}  // namespace
