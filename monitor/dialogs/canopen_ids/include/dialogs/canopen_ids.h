#pragma once

#include <array>
#include <cstdint>

// The CANopen protocol identifiers of the pre-defined connection set as
// enable states of the 2048 11-bit identifiers.
namespace canopen {

constexpr int kIdCount = 2048;
constexpr int kNodeCount = 127;
constexpr int kIdsPerNode = 12;
constexpr std::uint16_t kNmtId = 0x000;
constexpr std::uint16_t kSyncId = 0x080;
constexpr std::uint16_t kTimeId = 0x100;

// One identifier's state: no choice, disabled or enabled.
enum IdState : std::uint8_t { kNoChoice = 0, kDisabled = 1, kEnabled = 2 };
enum class BoxState { Clear, Checked, Mixed };

using IdStates = std::array<std::uint8_t, kIdCount>;

struct Choice {
    bool nmt = false;
    bool sync = false;
    bool time = false;
    std::array<BoxState, kNodeCount> nodes{};  // index 0 is node 1
};

// EMCY, the four transmit and receive PDOs and the two SDOs of a node.
std::array<std::uint16_t, kIdsPerNode> NodeIds(int node);
// The boxes the states show: a node is checked when all its identifiers
// are enabled, mixed when some are; null states give all clear.
Choice ChoiceFromStates(const std::uint8_t* states);
// The states the boxes give; a mixed node keeps no choice.
IdStates StatesFromChoice(const Choice& choice);

}  // namespace canopen
