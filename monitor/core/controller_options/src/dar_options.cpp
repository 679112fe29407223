/*
 * Reads and sets retransmission through the driver's entry points. The state lives in two places:
 * the global flag of the bit-rate record and two bits of the interface's mode word.
 * ReadDarCapabilities turns both into options, ApplyDarOptions turns options back into both, and
 * DarChecked derives the menu state from them. Mode words read or written successfully are kept in
 * RememberedDarMode, so DarChecked need not ask the driver each time.
 */
#include "controller_options/dar_options.h"

using processing::DarOptions;

namespace {

constexpr std::uint32_t kNoDarOnArbitration = 0x1;
constexpr std::uint32_t kNoDarOnErrorFrame = 0x2;
// Both bits together mean that frame-based DAR is off: readPresentState clears frameBased on
// seeing them, and ApplyDarOptions sets them to bring retransmission back.
constexpr std::uint32_t kBothModeBits = kNoDarOnArbitration | kNoDarOnErrorFrame;

bool readInfo(const NetEntryPoints& vylan, VYLAN_HANDLE handle, CAN_IF_INFO& info)
{
    info = CAN_IF_INFO{};
    return vylan.canIoctl && vylan.canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info) == VYLAN_SUCCESS;
}

bool readMode(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::uint32_t& mode)
{
    if (!vylan.canIoctl || vylan.canIoctl(handle, VYLAN_IOCTL_GET_DAR_MODE, &mode) != VYLAN_SUCCESS)
        return false;
    RememberedDarMode() = std::int32_t(mode);
    return true;
}

bool writeMode(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::uint32_t mode)
{
    if (!vylan.canIoctl || vylan.canIoctl(handle, VYLAN_IOCTL_SET_DAR_MODE, &mode) != VYLAN_SUCCESS)
        return false;
    // Stored only after the driver accepted the word, so a refused write leaves the last known
    // mode in place.
    RememberedDarMode() = std::int32_t(mode);
    return true;
}

// Needs canGetBaudrateX to be present, which ReadDarCapabilities checks before it opens the net.
void readPresentState(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::uint32_t features, DarOptions& options)
{
    if (!(features & VYLAN_INFO_FEATURE_DAR)) {
        options.disableRetransmission = options.noRetryOnArbitration = options.noRetryOnError = 0;
        options.frameBased = 1;
        return;
    }
    BitrateSettingRecord record{};
    vylan.canGetBaudrateX(handle, &record);
    const bool globalDar = (record.flags & kGlobalDarFlag) != 0;
    // The global flag takes precedence: when it is set, frame-based DAR is reported as off
    // whatever the features say.
    options.frameBased = options.supportsDar && (features & VYLAN_INFO_FEATURE_FRAME_DAR) && !globalDar;
    options.noRetryOnArbitration = options.noRetryOnError = 0;
    std::uint32_t mode = 0;
    if (readMode(vylan, handle, mode)) {
        options.noRetryOnArbitration = (mode & kNoDarOnArbitration) != 0;
        options.noRetryOnError = (mode & kNoDarOnErrorFrame) != 0;
        // A mode of 0x1 sets only noRetryOnArbitration and leaves frameBased as it was; 0x3 sets
        // both choices and clears frameBased.
        if ((mode & kBothModeBits) == kBothModeBits)
            options.frameBased = 0;
    }
    options.disableRetransmission = options.frameBased || globalDar;
}

}  // namespace

std::int32_t& RememberedDarMode()
{
    static std::int32_t mode = kDarModeUnknown;
    return mode;
}

void ReadDarCapabilities(const NetEntryPoints& vylan, std::int32_t net, DarOptions& options)
{
    // A first answer that stands if the net cannot be opened or its info cannot be read; otherwise
    // the feature bit replaces it.
    options.supportsDar = vylan.canGetBaudrateX != nullptr;
    if (!options.supportsDar || !vylan.canOpen)
        return;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (vylan.canOpen(net, 0, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
        return;
    CAN_IF_INFO info;
    if (readInfo(vylan, handle, info)) {
        options.supportsFrameDar = (info.features & VYLAN_INFO_FEATURE_FRAME_DAR) != 0;
        options.supportsDar = (info.features & VYLAN_INFO_FEATURE_DAR) != 0;
        if (!options.modify)
            readPresentState(vylan, handle, info.features, options);
    }
    // The handle serves this query only and is closed even when the info could not be read.
    vylan.canClose(handle);
}

bool ApplyDarOptions(const NetEntryPoints& vylan, VYLAN_HANDLE handle, const DarOptions* options,
                     BitrateSettingRecord* record, std::string& message, const CAN_IF_INFO* info)
{
    // Without options nothing is touched, not even message.
    if (!options)
        return false;
    message.clear();
    if (!options->modify) {
        BitrateSettingRecord present{};
        // Only ever adds the flag, so one already set in the caller's record stays set.
        if (record && vylan.canGetBaudrateX && vylan.canGetBaudrateX(handle, &present) == VYLAN_SUCCESS)
            record->flags |= present.flags & kGlobalDarFlag;
        return true;
    }
    CAN_IF_INFO read;
    // Info passed by the caller saves a query. If there is none and the query fails, features
    // becomes 0 and the interface counts as having no DAR.
    const CAN_IF_INFO* capabilities = info ? info : (readInfo(vylan, handle, read) ? &read : nullptr);
    const std::uint32_t features = capabilities ? capabilities->features : 0;
    const bool supportsDar = (features & VYLAN_INFO_FEATURE_DAR) != 0;
    const bool frameBased = supportsDar && (features & VYLAN_INFO_FEATURE_FRAME_DAR);

    std::uint32_t mode = 0;
    // Retransmission is wanted: the global flag goes, and frame-based DAR is switched off by
    // setting both bits, so 0x100 becomes 0x103. A refused write is reported in message but does
    // not fail the call.
    if (!options->disableRetransmission) {
        if (record)
            record->flags &= std::uint16_t(~kGlobalDarFlag);
        // A mode word that could not be read is not written back.
        if (frameBased && readMode(vylan, handle, mode) && (mode & kBothModeBits) != kBothModeBits &&
            !writeMode(vylan, handle, mode | kBothModeBits))
            message = "Disable DAR frame-based failed\n";
        return true;
    }
    if (!supportsDar) {
        message = "Enable DAR failed: Interface has no DAR support";
        return false;
    }
    const bool frameBasedUsed = options->frameBased && frameBased;
    if (options->frameBased && !frameBased)
        message = "Global DAR instead of unavailable frame-based DAR enabled.\n";
    const std::uint32_t wanted =
        (options->noRetryOnError ? kNoDarOnErrorFrame : 0) | (options->noRetryOnArbitration ? kNoDarOnArbitration : 0);
    // Writes only when the two bits differ from the wanted ones and keeps the rest of the word:
    // 0x101 with 0x2 wanted becomes 0x102. If the mode cannot be read, nothing is written.
    if (readMode(vylan, handle, mode) && (mode & kBothModeBits) != wanted &&
        !writeMode(vylan, handle, (mode & ~kBothModeBits) | wanted)) {
        if (options->noRetryOnArbitration)
            message = "\"No DAR on arbitration\" setting failed.\n(Nuvicore only)\n";
        if (options->noRetryOnError)
            message = "\"No DAR on error frame\" setting failed.\n(Nuvicore only)\n";
    }
    if (record) {
        // The flag stands for global DAR, so it must be clear when the frame-based kind is used
        // instead.
        if (frameBasedUsed)
            record->flags &= std::uint16_t(~kGlobalDarFlag);
        else
            record->flags |= kGlobalDarFlag;
    }
    return true;
}

bool DarChecked(const NetEntryPoints& vylan, const DarCheckInput& input, const DarOptions& options)
{
    if (input.linMode)
        return false;
    if (!input.running)
        return options.modify && options.disableRetransmission;
    if (!input.record || !(input.record->flags & kGlobalDarFlag))
        return false;
    std::uint32_t mode = 0;
    if (RememberedDarMode() == kDarModeUnknown && input.txHandle != VYLAN_NO_HANDLE)
        readMode(vylan, input.txHandle, mode);
    // If the mode is still unknown, -16 is 0xFFFFFFF0 with both low bits clear, so the global flag
    // alone decides and the result is true.
    return (std::uint32_t(RememberedDarMode()) & kBothModeBits) != kBothModeBits;
}
