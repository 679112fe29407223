/*
 * Keeps the bitrate table and the part of it that one CAN net can use, and holds the decisions the
 * list dialogs make without any widgets. table_ owns the entries; listed_ holds plain pointers to
 * those the net matches, in table order, and item numbers count in listed_. Adding, removing,
 * ordering and importing change both together and set changed, which nothing here clears. Entries
 * hidden from the net stay in the table unless RemoveAll empties it. Whoever alters the table
 * directly must call Refill before using item numbers again.
 */
#include "dialogs/bitrate_config_model.h"

#include "processing/text_format.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace bitrateconfig {
namespace {

using processing::BitrateEntry;

// The order is BRP, TSEG1, TSEG2, SJW. At 80 MHz the nominal timing gives 80000000 / (2 * (1 + 31
// + 8)) = 1 Mbit/s, and the data timing 80000000 / (2 * (1 + 5 + 2)) = 5 Mbit/s.
constexpr BitTiming kNominalTiming{2, 31, 8, 8};
constexpr BitTiming kDataTiming{2, 5, 2, 2};
constexpr std::uint32_t kNominalIndex = 0;
constexpr std::uint32_t kDataIndex = 19;
constexpr std::uint32_t kRegisterValue = 0x14;
constexpr std::uint32_t kNominalRate = 500000;
constexpr std::uint32_t kDataRate = 5000000;

// Mode by the New Bitrate dialog's combo item.
constexpr std::array<std::int16_t, 4> kModeOfItem = {VYLAN_BITRATE_MODE_INDEX, VYLAN_BITRATE_MODE_NUMERIC,
                                                     VYLAN_BITRATE_MODE_TIMING, VYLAN_BITRATE_MODE_BTR};
// This and kNumericItem are positions in kModeOfItem, which in turn follows the order of the
// combo's texts. Reordering one means changing all of them.
constexpr int kRegisterItem = 3;
constexpr int kNumericItem = 1;

std::string fullListText()
{
    return processing::formatText("The bitrate list holds %d bitrates, as many as can be stored.\n"
                                  "Remove bitrates before adding new ones.",
                                  static_cast<int>(kListLimit));
}

}  // namespace

// Builds an entry with the defaults of its mode and the net's clock and controller type, which
// later decide whether a net may use a bit timing or register entry. A mode without a case keeps
// the values of a fresh entry.
BitrateEntry MakeNewEntry(const std::string& name, std::int16_t mode, bool canFd, const NetRecord& net)
{
    BitrateEntry entry;
    entry.name = name;
    entry.controllerClock = net.controllerClock;
    entry.controllerType = static_cast<std::uint8_t>(net.controllerType);
    BitrateSettingRecord& s = entry.setting;
    s.mode = mode;
    switch (mode) {
    case VYLAN_BITRATE_MODE_INDEX:
        s.nominal.value = kNominalIndex;
        s.data.value = kDataIndex;
        break;
    case VYLAN_BITRATE_MODE_BTR:
        s.nominal.value = kRegisterValue;
        break;
    case VYLAN_BITRATE_MODE_TIMING:
        s.nominal.timing = kNominalTiming;
        s.data.timing = kDataTiming;
        break;
    case VYLAN_BITRATE_MODE_NUMERIC:
        s.nominal.value = kNominalRate;
        s.data.value = kDataRate;
        break;
    default:
        break;
    }
    // The switch fills the data part whether or not CAN FD is wanted, so a classic entry has it
    // cleared again. Numeric without FD thus ends as 500000 nominal and 0 data.
    if (canFd)
        s.flags |= VYLAN_BITRATE_FLAG_FD;
    else
        s.data = BitrateValue{};
    return entry;
}

BitrateConfigModel::BitrateConfigModel(processing::BitrateTable& table, const NetRecord& net) : table_(table), net_(net)
{
    Refill();
}

// Rebuilds listed_ from scratch in table order. The old pointers may refer to entries that are
// gone, so they are dropped and not compared.
void BitrateConfigModel::Refill()
{
    listed_.clear();
    const processing::BitrateInterface offered = InterfaceOf(net_);
    for (const auto& entry : table_)
        if (processing::MatchBitrateEntry(offered, *entry))
            listed_.push_back(entry.get());
}

// Finds the entry by address, not by content, so two entries with equal settings stay distinct.
// Gives -1 for an entry the net does not list.
int BitrateConfigModel::ItemOf(const BitrateEntry* entry) const
{
    const auto found = std::find(listed_.begin(), listed_.end(), entry);
    return found == listed_.end() ? -1 : static_cast<int>(found - listed_.begin());
}

// Any item outside the list, including the -1 for no selection, gives null, so callers can pass a
// row on unchecked.
BitrateEntry* BitrateConfigModel::EntryAt(int item) const
{
    return item >= 0 && item < static_cast<int>(listed_.size()) ? listed_[static_cast<std::size_t>(item)] : nullptr;
}

// Inserts a new entry behind afterItem and returns its item number, or -1 with the reason in
// refusal when the table is full. The limit counts hidden entries too, since they are stored as
// well.
int BitrateConfigModel::Add(const std::string& name, std::int16_t mode, bool canFd, int afterItem, std::string& refusal)
{
    if (table_.size() >= kListLimit) {
        refusal = fullListText();
        return -1;
    }
    // An afterItem outside the list means the end: with three listed entries, 0 gives item 1,
    // while -1 gives item 3.
    const int item = afterItem >= 0 && afterItem < static_cast<int>(listed_.size()) ? afterItem + 1
                                                                                    : static_cast<int>(listed_.size());
    // The start of the table is kept only when nothing is listed, because item is then 0 and has
    // no predecessor. Otherwise the entry goes directly behind its listed predecessor, before any
    // hidden ones: first, hidden, last becomes first, new, hidden, last.
    auto position = table_.begin();
    if (const BitrateEntry* preceding = EntryAt(item - 1)) {
        position = std::find_if(table_.begin(), table_.end(), [&](const auto& e) { return e.get() == preceding; });
        ++position;
    }
    auto entry = std::make_unique<BitrateEntry>(MakeNewEntry(name, mode, canFd, net_));
    // The plain pointer must be taken before the move below empties the unique_ptr.
    listed_.insert(listed_.begin() + item, entry.get());
    table_.insert(position, std::move(entry));
    changed = true;
    return item;
}

int BitrateConfigModel::Remove(int item)
{
    BitrateEntry* entry = EntryAt(item);
    if (!entry)
        return -1;
    RemoveEntries({entry});
    // The row that moved up is selected next, or the new last one: removing item 2 of three gives
    // 1, removing the only item gives -1.
    return std::min(item, static_cast<int>(listed_.size()) - 1);
}

// Clears the whole table, including entries the net does not list, unlike RemoveEntries with the
// listed ones.
void BitrateConfigModel::RemoveAll()
{
    table_.clear();
    listed_.clear();
    changed = true;
}

// Destroys the given entries, so the pointers in removed dangle afterwards. isRemoved compares
// addresses and does not look into an entry, as listed_ is filtered after the entries are gone.
void BitrateConfigModel::RemoveEntries(const std::vector<BitrateEntry*>& removed)
{
    const auto isRemoved = [&](const BitrateEntry* entry) {
        return std::find(removed.begin(), removed.end(), entry) != removed.end();
    };
    std::erase_if(table_, [&](const auto& entry) { return isRemoved(entry.get()); });
    std::erase_if(listed_, isRemoved);
    changed = true;
}

void BitrateConfigModel::Order(const std::vector<BitrateEntry*>& order)
{
    // An order that lacks a listed entry, repeats one or names a foreign one is ignored. The
    // lookup in the second loop relies on this check to find each entry.
    if (!std::is_permutation(order.begin(), order.end(), listed_.begin(), listed_.end()))
        return;
    // The listed entries leave their places, then fill them in the new order.
    std::vector<std::size_t> places;
    // Ownership is parked here while places are refilled. With a, hidden, b, c and the order c, b,
    // a, the places are 0, 2 and 3, and the table becomes c, hidden, b, a.
    std::vector<std::unique_ptr<BitrateEntry>> moving;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        if (ItemOf(table_[i].get()) < 0)
            continue;
        places.push_back(i);
        moving.push_back(std::move(table_[i]));
    }
    for (std::size_t k = 0; k < places.size(); ++k) {
        // Owners already moved back are null in moving and cannot match again.
        auto& owner = *std::find_if(moving.begin(), moving.end(), [&](const auto& e) { return e.get() == order[k]; });
        table_[places[k]] = std::move(owner);
    }
    listed_ = order;
    changed = true;
}

// Reads the profile into a table of its own, then appends as many entries as there is room for.
// With one entry stored and 120 in the profile, 99 are taken and the message reports 21 left out.
void BitrateConfigModel::Import(const std::string& path, std::vector<std::string>& messages)
{
    processing::BitrateTable imported;
    processing::ReadBitrateTable(false, imported, nullptr, path, &messages);
    // The sizes are unsigned, so a table already past the limit would wrap to a huge room without
    // this comparison.
    const std::size_t room = table_.size() < kListLimit ? kListLimit - table_.size() : 0;
    const std::size_t taken = std::min(room, imported.size());
    std::move(imported.begin(), imported.begin() + static_cast<std::ptrdiff_t>(taken), std::back_inserter(table_));
    if (taken < imported.size())
        messages.push_back(processing::formatText("%d of the profile's %d bitrates were not imported: the list holds "
                                                  "at most %d bitrates.",
                                                  static_cast<int>(imported.size() - taken),
                                                  static_cast<int>(imported.size()), static_cast<int>(kListLimit)));
    // Imported entries may not suit the net, so the list is matched anew instead of being
    // extended.
    Refill();
    changed = true;
}

std::int16_t NewBitrateModeOfItem(int item)
{
    return item >= 0 && item < static_cast<int>(kModeOfItem.size()) ? kModeOfItem[static_cast<std::size_t>(item)]
                                                                    : VYLAN_BITRATE_MODE_NONE;
}

// Reverse of NewBitrateModeOfItem. A mode the combo does not offer, such as automatic, gives -1,
// which a combo box takes as no selection.
int NewBitrateItemOfMode(int mode)
{
    const auto found = std::find(kModeOfItem.begin(), kModeOfItem.end(), mode);
    return found == kModeOfItem.end() ? -1 : static_cast<int>(found - kModeOfItem.begin());
}

bool NewBitrateFdEnabled(bool rename, bool fdAllowed, int item)
{
    return !rename && fdAllowed && item != kRegisterItem;
}

// Gives the tick of the CAN FD box after the user picks a mode. Register and numeric modes clear
// it, though numeric leaves the box enabled so it can be ticked again; index and timing set it if
// the net allows FD. In the remaining cases the tick stays.
bool NewBitrateFdAfterModeChange(int item, bool fdAllowed, bool ticked)
{
    if (item == kRegisterItem || item == kNumericItem)
        return false;
    if (item >= 0 && fdAllowed)
        return true;
    return ticked;
}

// Swaps the selected line with its neighbour and returns where it now is. Only the sign of delta
// counts, so 5 moves one line down just as 1 does. At either end nothing moves and the row is
// returned as it was.
int MoveListLine(std::vector<BitrateEntry*>& lines, int selected, int delta)
{
    const int count = static_cast<int>(lines.size());
    if (count < 2 || selected < 0 || selected >= count || delta == 0)
        return selected;
    const int target = delta > 0 ? selected + 1 : selected - 1;
    if (target < 0 || target >= count)
        return selected;
    std::swap(lines[static_cast<std::size_t>(selected)], lines[static_cast<std::size_t>(target)]);
    return target;
}

// Takes a line out of the list and notes it in removed, in the order of removal. Only pointers
// move; the entry itself lives on until RemoveEntries gets it.
int RemoveListLine(std::vector<BitrateEntry*>& lines, int selected, std::vector<BitrateEntry*>& removed)
{
    if (selected < 0 || selected >= static_cast<int>(lines.size()))
        return selected;
    removed.push_back(lines[static_cast<std::size_t>(selected)]);
    lines.erase(lines.begin() + selected);
    return std::min(selected, static_cast<int>(lines.size()) - 1);
}

}  // namespace bitrateconfig
