/*
 * Converts between the 2048 identifier states and the boxes of a dialog. Both directions take a
 * node's identifiers from NodeIds, so they agree on which states belong to a box.
 */
#include "dialogs/canopen_ids.h"

#include <algorithm>

namespace canopen {

namespace {

constexpr std::array<int, kIdsPerNode> kFunctionCodes = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14};

std::uint8_t stateOf(bool checked)
{
    return checked ? kEnabled : kDisabled;
}

}  // namespace

std::array<std::uint16_t, kIdsPerNode> NodeIds(int node)
{
    std::array<std::uint16_t, kIdsPerNode> ids{};
    // Node 5 with code 3 gives 3 * 128 + 5 = 389 (0x185). Nodes 1 to 127 stay below 128, so no two
    // share an identifier, and the highest is 1919.
    std::transform(kFunctionCodes.begin(), kFunctionCodes.end(), ids.begin(),
                   [node](int code) { return std::uint16_t(code * 128 + node); });
    return ids;
}

Choice ChoiceFromStates(const std::uint8_t* states)
{
    Choice choice;
    if (!states)
        return choice;
    choice.nmt = states[kNmtId] == kEnabled;
    choice.sync = states[kSyncId] == kEnabled;
    choice.time = states[kTimeId] == kEnabled;
    for (int node = 1; node <= kNodeCount; ++node) {
        const auto ids = NodeIds(node);
        const auto enabled =
            std::count_if(ids.begin(), ids.end(), [states](auto id) { return states[id] == kEnabled; });
        choice.nodes[std::size_t(node - 1)] =
            enabled == kIdsPerNode ? BoxState::Checked : (enabled > 0 ? BoxState::Mixed : BoxState::Clear);
    }
    return choice;
}

IdStates StatesFromChoice(const Choice& choice)
{
    // Starts as kNoChoice, which identifiers without a box keep.
    IdStates states{};
    states[kNmtId] = stateOf(choice.nmt);
    states[kSyncId] = stateOf(choice.sync);
    states[kTimeId] = stateOf(choice.time);
    for (int node = 1; node <= kNodeCount; ++node) {
        const BoxState box = choice.nodes[std::size_t(node - 1)];
        // Writing either state here would overwrite a node's partial selection.
        if (box == BoxState::Mixed)
            continue;
        for (const auto id : NodeIds(node))
            states[id] = stateOf(box == BoxState::Checked);
    }
    return states;
}

}  // namespace canopen
