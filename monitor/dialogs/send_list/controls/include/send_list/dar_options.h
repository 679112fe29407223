#pragma once

#include "processing/bitrate_table.h"

// The rules of the retransmission settings dialog over the net's DAR
// options, without a window.
namespace sendlist {

using processing::DarOptions;

// What the dialog's controls allow.
struct DarControlStates {
    bool darEnabled = false;  // "Disable automatic retransmission (DAR)" and its note
    bool selective = false;  // "Frame-based DAR", the two "No DAR" options and their label
    bool defaultButton = false;
};

// At the start: the two "No DAR" options exclude each other.
void NormaliseDarOptions(DarOptions& options);
DarControlStates DarControls(const DarOptions& options);
bool DarAtDefault(const DarOptions& options);

// The user ticks a box; the rules clear what excludes it.
void ToggleDar(DarOptions& options);
void ToggleNoDarOnArbitration(DarOptions& options);
void ToggleNoDarOnErrorFrame(DarOptions& options);
void ResetDarToDefault(DarOptions& options);

}  // namespace sendlist
