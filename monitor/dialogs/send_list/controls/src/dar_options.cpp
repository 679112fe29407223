/*
 * Keeps the DAR options consistent as boxes are ticked and works out which controls are usable.
 * The functions hold no state and change the caller's DarOptions in place, so the control states
 * have to be derived again after each change.
 */
#include "send_list/dar_options.h"

namespace sendlist {

void NormaliseDarOptions(DarOptions& o)
{
    // Nothing tells which of the two was chosen last, so both go.
    if (o.supportsDar && o.modify && o.disableRetransmission && o.noRetryOnArbitration && o.noRetryOnError)
        o.noRetryOnArbitration = o.noRetryOnError = 0;
}

bool DarAtDefault(const DarOptions& o)
{
    const bool noneSelective = !o.noRetryOnArbitration && !o.noRetryOnError;
    // With frame-based DAR supported, the default has both frameBased and disableRetransmission
    // set; otherwise both are clear.
    if (o.supportsFrameDar)
        return o.frameBased && o.disableRetransmission && noneSelective;
    return !o.frameBased && !o.disableRetransmission && noneSelective;
}

DarControlStates DarControls(const DarOptions& o)
{
    DarControlStates states;
    states.darEnabled = o.modify != 0;
    states.selective = o.modify && o.disableRetransmission;
    // The button is usable only while a reset would change something.
    states.defaultButton = o.modify && o.supportsDar && !DarAtDefault(o);
    return states;
}

void ToggleDar(DarOptions& o)
{
    o.disableRetransmission = !o.disableRetransmission;
    // Switching this on can bring a dormant conflict into force; switching it off leaves the pair
    // alone.
    if (o.modify && o.disableRetransmission && o.noRetryOnArbitration && o.noRetryOnError && o.supportsDar)
        o.noRetryOnArbitration = o.noRetryOnError = 0;
}

void ToggleNoDarOnArbitration(DarOptions& o)
{
    o.noRetryOnArbitration = !o.noRetryOnArbitration;
    // The option just ticked wins over the other.
    if (o.modify && o.supportsDar && o.noRetryOnArbitration && o.noRetryOnError)
        o.noRetryOnError = 0;
}

void ToggleNoDarOnErrorFrame(DarOptions& o)
{
    o.noRetryOnError = !o.noRetryOnError;
    if (o.modify && o.supportsDar && o.noRetryOnArbitration && o.noRetryOnError)
        o.noRetryOnArbitration = 0;
}

void ResetDarToDefault(DarOptions& o)
{
    if (!o.supportsDar || !o.modify)
        return;
    o.noRetryOnArbitration = o.noRetryOnError = 0;
    o.frameBased = o.disableRetransmission = o.supportsFrameDar;
}

}  // namespace sendlist
