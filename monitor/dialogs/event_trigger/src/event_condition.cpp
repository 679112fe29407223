/*
 * Converts a trigger condition between its flags, an array of check marks and a row of 14 bytes.
 * kEventBoxes ties the three together: entry i names the flag behind box i and byte i, so both
 * conversions are loops over it. The last two bytes have no box and come from the condition's
 * derived marks.
 */
#include "dialogs/event_trigger_dlg.h"

namespace event_trigger {

using processing::TriggerEventCondition;

// Moving an entry changes the byte layout and also the box positions the dialog relies on, such as
// 7 for "Single error".
const std::array<EventBox, kBoxes> kEventBoxes = {{
    {1289, "Bitrate or listen mode change", &TriggerEventCondition::vyev_baud},
    {1279, "Controller state", &TriggerEventCondition::vyev_cs},
    {1292, "Off", &TriggerEventCondition::vyev_cs_off},
    {1282, "Passive", &TriggerEventCondition::vyev_cs_pas},
    {1281, "Warn", &TriggerEventCondition::vyev_cs_wrn},
    {1283, "OK", &TriggerEventCondition::vyev_cs_ok},
    {1291, "Lost", &TriggerEventCondition::vyev_cs_lst},
    {1285, "Single error", &TriggerEventCondition::vyev_se},
    {1286, "Bit", &TriggerEventCondition::vyev_se_bit},
    {1284, "Form", &TriggerEventCondition::vyev_se_frm},
    {1287, "Stuff", &TriggerEventCondition::vyev_se_stf},
    {1288, "Other", &TriggerEventCondition::vyev_se_oth},
}};

std::array<std::uint8_t, 14> Bytes(const TriggerEventCondition& condition)
{
    std::array<std::uint8_t, 14> bytes{};
    for (std::size_t i = 0; i < kEventBoxes.size(); ++i)
        bytes[i] = condition.*kEventBoxes[i].flag ? 1 : 0;
    bytes[12] = condition.anyState ? 1 : 0;
    bytes[13] = condition.anySingleError ? 1 : 0;
    return bytes;
}

TriggerEventCondition FromBoxes(const std::array<bool, kBoxes>& checked)
{
    TriggerEventCondition condition;
    for (std::size_t i = 0; i < kEventBoxes.size(); ++i)
        condition.*kEventBoxes[i].flag = checked[i];
    // Has to follow the loop, since the derived marks depend on the flags: with only "Off" set,
    // anyState becomes false and anySingleError true.
    condition.DeriveAny();
    return condition;
}

bool SelectsEvents(const TriggerEventCondition& condition)
{
    // Constraints do not count by themselves: "Off" without "Controller state" selects nothing.
    return condition.vyev_baud || condition.vyev_cs || condition.vyev_se;
}

}  // namespace event_trigger
