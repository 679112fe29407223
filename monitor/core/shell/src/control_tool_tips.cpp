/*
 * Maps the numeric ids of dialog controls to their tool tip texts. ControlToolTip searches a
 * constant table from the top and returns the text of the first entry with that id, or null when
 * there is none.
 */
#include "shell/control_ids.h"

#include <utility>

namespace {

// One entry for each control with a tip. The ids have gaps, for example 1010 and 1016, so the
// position in the table says nothing about the id. Keep each id unique, because a second entry
// with the same id would never be reached.
constexpr std::pair<int, const char*> kToolTips[] = {
    {1003, "List with CAN ID ranges enabled for reception"},
    {1004, "Start reception of CAN frames"},
    {1005, "End reception of CAN frames"},
    {1006, "Enter first CAN ID of the range to enable or disable"},
    {1007, "Enter last CAN ID of the range to enable or disable"},
    {1008, "Enable reception of CAN IDs in range \"From\" - \"To\""},
    {1009, "Disable reception of CAN IDs in range \"From\" - \"To\""},
    {1011, "Select from bitrate list (kbit/s) or enter BTR as HEX value"},
    {1012, "Drop down for interface search or enter net number"},
    {1013, "Save frames in message list in file"},
    {1014, "Send CAN frame"},
    {1015, "Enter CAN ID"},
    {1017, "Set length of CAN frame"},
    {1018, "Enter data byte 1 HEX"},
    {1019, "Enter data byte 2 HEX"},
    {1020, "Enter data byte 3 HEX"},
    {1021, "Enter data byte 4 HEX"},
    {1022, "Enter data byte 5 HEX"},
    {1023, "Enter data byte 6 HEX"},
    {1024, "Enter data byte 7 HEX"},
    {1025, "Enter data byte 8 HEX"},
    {1026, "Enter data byte 9 HEX"},
    {1028, "Load dialog settings to/from .qrmini file"},
    {1029, "Exit Lumora"},
    {1030, "Clear list"},
    {1032, "Store dialog settings to global profile"},
    {1035, "Clear only data on first - ID+RTR on second click"},
    {1066, "Send with RTR"},
    {1067, "Enter 29-Bit CAN ID"},
    {1079, "Reveal / hide CAN statistics"},
    {1084, "Start with trigger option"},
    {1089, "Start with file logging"},
    {1165, "Start another Lumora process"},
    {1245, "Add to send list"},
    {1473, "Enter a 29-Bit ID in the \"From\" and \"To\" fields"},
    {1474, "Clear the \"From\" and \"To\" fields"},
    {1477, "Select from recently edited ID ranges"},
    {1694, "Enable LIN commander (master) termination on Start"},
};

}  // namespace

// The returned pointer refers to a string literal: it stays valid until the process ends and must
// not be freed.
const char* ControlToolTip(int id)
{
    for (const auto& [control, text] : kToolTips)
        if (control == id)
            return text;
    // A control without an entry is a normal case, so callers must test for null before they make
    // a string of the result.
    return nullptr;
}
