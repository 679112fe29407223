#pragma once

#include "dialogs/bit_timing.h"
#include "processing/bitrate_table.h"

#include <cstdint>
#include <string>
#include <vector>

// The user bit-rate list as the configurator edits it: the entries usable on
// the net (its name list, in list order), and the commands that add, rename,
// remove, order and import entries. The list belongs to the main window;
// the model changes it in place.
namespace bitrateconfig {

// The list is stored with at most this many entries, so it never grows past it.
inline constexpr std::size_t kListLimit = processing::kBitrateTableWriteLimit;

// A new entry's mode and defaults: "Add bitrate..." on the net.
processing::BitrateEntry MakeNewEntry(const std::string& name, std::int16_t mode, bool canFd, const NetRecord& net);

class BitrateConfigModel {
public:
    BitrateConfigModel(processing::BitrateTable& table, const NetRecord& net);

    // The entries of the name list; refilled from the list by Refill.
    const std::vector<processing::BitrateEntry*>& Listed() const { return listed_; }
    void Refill();
    // The item of an entry, -1 when it is not listed.
    int ItemOf(const processing::BitrateEntry* entry) const;
    processing::BitrateEntry* EntryAt(int item) const;

    // Adds a new entry after the item (at the end for -1) and returns its
    // item; -1 with refusal set when the list is full.
    int Add(const std::string& name, std::int16_t mode, bool canFd, int afterItem, std::string& refusal);
    // Takes the item's entry out; returns the item to select then (-1: none left).
    int Remove(int item);
    void RemoveAll();
    void RemoveEntries(const std::vector<processing::BitrateEntry*>& removed);
    // The listed entries take this order in the list; hidden entries keep their places.
    void Order(const std::vector<processing::BitrateEntry*>& order);
    // Appends a profile's entries, as many as the list can hold; messages
    // tells of entries refused or not taken.
    void Import(const std::string& path, std::vector<std::string>& messages);

    // The list or an entry was changed.
    bool changed = false;

private:
    processing::BitrateTable& table_;
    NetRecord net_;
    std::vector<processing::BitrateEntry*> listed_;
};

// The New Bitrate dialog's mode combo: item 0 index, 1 numerical, 2 bit
// timing, 3 controller register.
std::int16_t NewBitrateModeOfItem(int item);
int NewBitrateItemOfMode(int mode);
// The CAN FD box can be changed.
bool NewBitrateFdEnabled(bool rename, bool fdAllowed, int item);
// The CAN FD box after the user chose the item.
bool NewBitrateFdAfterModeChange(int item, bool fdAllowed, bool ticked);

// The Order Bitrate List dialog: moving the selected line (delta > 0 moves
// down) and taking it out; both return the line selected afterwards.
int MoveListLine(std::vector<processing::BitrateEntry*>& lines, int selected, int delta);
int RemoveListLine(std::vector<processing::BitrateEntry*>& lines, int selected,
                   std::vector<processing::BitrateEntry*>& removed);

}  // namespace bitrateconfig
