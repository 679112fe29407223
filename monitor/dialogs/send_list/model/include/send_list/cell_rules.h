#pragma once

#include "send_list/send_list_entry.h"

#include <string>

// What a cell of the send list accepts and what taking a value does to its
// row, without any window.
namespace sendlist {

struct EditContext {
    bool hexIds = false;
    bool lin = false;
};

// True when text is acceptable for the cell; text may be rewritten into
// its canonical form.
bool ValidateCell(std::string& text, int row, int column, const SendListEntry& entry, const EditContext& context);

struct ApplyOutcome {
    bool applied = false;
    bool fdChanged = false;  // the row became or stopped being a CAN FD row
    bool dataToggleOff = false;  // LIN: a response changed its identifier with the Data toggle on
};

// Validates and stores a value, rebuilding the length byte as needed.
ApplyOutcome ApplyCell(std::string text, int row, int column, SendListEntry& entry, const EditContext& context);

// What the attribute bar edits.
struct AttributeValues {
    bool is29Bit = false;
    bool isRtr = false;
    bool isFd = false;
    bool noBrs = false;
    bool darMark = false;
    int counterMode = 0;
};

AttributeValues AttributesOf(const SendListEntry& entry);
// The row takes the bar's values: the length is fitted to the frame kind
// and the counter, an 11-bit row keeps no larger identifier, a remote
// request loses its data. A LIN response leaves the batch and its cycle; a
// CAN row keeps both.
void ApplyAttributes(SendListEntry& entry, const AttributeValues& values, const EditContext& context);

// The next and previous cells of the spreadsheet moves.
int NextColumn(int column);
int PreviousColumn(int column);

}  // namespace sendlist
