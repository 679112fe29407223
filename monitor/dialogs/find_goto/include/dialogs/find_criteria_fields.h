#pragma once

// What the Find dialog holds, as the user typed it, and the rules that turn
// it into the search criteria of the frame list. Kept apart from the
// window so that the rules run without one.

#include "logview/find_frames.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace finddlg {

constexpr int kTextRows = 5;
constexpr int kDataBytes = 8;

struct TextRow {
    int column = -1;  // -1: "<ignore>"
    std::string contains;
    bool operator==(const TextRow&) const = default;
};

struct FindFields {
    std::string from, to, idMask, length;
    std::array<std::string, kDataBytes> data{};
    std::array<std::string, kDataBytes> dataMask{};
    bool is29 = false;
    bool rtr = false;
    bool up = false;
    bool findFrames = false;
    bool findEvents = false;
    bool findText = false;
    bool wildcards = true;
    bool andTexts = true;
    std::array<TextRow, kTextRows> rows{};
};

// A C integer of any base ("0x" hexadecimal, a leading 0 octal, else
// decimal); false when the text does not begin with a number.
bool ParseCInteger(const std::string& text, std::uint32_t& value);

class FindCriteriaModel {
public:
    // Takes the fields over into the criteria, writes the normalised texts
    // back (From and To in order, the mask as "0x%X"), and tells whether
    // anything that decides a search changed since the previous call.
    bool UpdateCriteria(FindFields& fields);

    logview::FindCriteria& Criteria() { return criteria_; }
    const logview::FindCriteria& Criteria() const { return criteria_; }

    // The contains texts used so far in this run, sorted; returns those
    // that the fields add.
    std::vector<std::string> RememberContainsTexts(const FindFields& fields);
    const std::set<std::string>& ContainsHistory() const { return history_; }

    // A new plug-in: text rows on its columns (from fixedColumns on) go
    // back to "<ignore>". True when rows were reset.
    bool PluginChanged(FindFields& fields, int fixedColumns);

private:
    struct Decisive {
        std::uint32_t from = 0xFFFFFFFE, to = 0, mask = 0;
        bool is29 = false, rtr = false, lengthGiven = false;
        std::int32_t length = 0;
        std::array<std::uint8_t, kDataBytes> values{}, masks{};
        bool textSearch = false, findFrames = false, findEvents = false;
        bool andTexts = true, wildcards = true;
        bool operator==(const Decisive&) const = default;
    };

    logview::FindCriteria criteria_;
    Decisive previous_;
    std::array<TextRow, kTextRows> previousRows_{};
    std::set<std::string> history_;
};

// Enables of the Find dialog: a contains box needs its row's column, and
// the search buttons need one kind of search.
bool ContainsEnabled(const FindFields& fields, int row);
bool AnyTextColumn(const FindFields& fields);
bool SearchEnabled(const FindFields& fields);

// "&Reset dialog": every text and column emptied, the direction back to
// its default; the event block is kept.
void ResetFields(FindFields& fields, bool defaultUp);

// "&Go to" and its edit: frame numbers are needed only for "Frame-No".
bool GoToEnabled(logview::GoToMode mode, bool frameNumbersAvailable);

}  // namespace finddlg
