/*
 * Tries a bitrate entry on a real CAN net and reports the outcome as text. The library is reached
 * through the function pointers in BitrateTestCalls, of which canSetBaudrateX and canFormatError
 * may be null. RunBitrateTest first refuses what an old library cannot do, then opens the net,
 * sets the bitrate, reads back the timing in effect and closes the handle before it writes the
 * report.
 */
#include "dialogs/bitrate_test.h"

#include "processing/bitrate_texts.h"
#include "processing/text_format.h"

#include <array>

namespace bitrateconfig {
namespace {

using processing::formatText;

constexpr std::uint32_t kFormatErrorKind = 1;
constexpr std::size_t kErrorTextSize = 100;

bool isFd(const processing::BitrateEntry& entry)
{
    return (entry.setting.flags & VYLAN_BITRATE_FLAG_FD) != 0;
}

// lead is a format string that must take the error twice, first as %d and then as a hexadecimal
// number. The library's own wording is added only if it can supply one.
std::string errorText(const BitrateTestCalls& vylan, const char* lead, VYLAN_RESULT result)
{
    std::string text = formatText(lead, static_cast<int>(result), static_cast<unsigned>(result));
    std::array<char, kErrorTextSize> name{};
    if (vylan.canFormatError && vylan.canFormatError(result, kFormatErrorKind, name.data(), name.size()) == 0)
        text += "\n\n" + std::string(name.data());
    return text;
}

// beforeSample includes the synchronisation quantum that starts each CAN bit, which TSEG1 leaves
// out: 32 quanta before the sample point are shown as tseg1 31. The rate comes in bit/s, so 500000
// reads 500.0 kbit/s.
std::string phaseText(std::uint32_t rate, std::uint8_t beforeSample, std::uint8_t afterSample, std::uint8_t sjw)
{
    return formatText("%.1f kbit/s   tseg1: %d   tseg2: %d   sjw: %d", rate * 0.001, beforeSample - 1,
                      static_cast<int>(afterSample), static_cast<int>(sjw));
}

// FD and bit timing settings need the whole record and go through canSetBaudrateX. The others fit
// one word, where an added constant marks register or numeric values and an index goes in bare.
VYLAN_RESULT setBitrate(const BitrateTestCalls& vylan, VYLAN_HANDLE handle, const BitrateSettingRecord& s, bool fd)
{
    if (fd || s.mode == VYLAN_BITRATE_MODE_TIMING)
        return vylan.canSetBaudrateX(handle, &s);
    std::uint32_t word = s.nominal.value;
    if (s.mode == VYLAN_BITRATE_MODE_BTR)
        word += VYLAN_BAUD_BTR;
    else if (s.mode == VYLAN_BITRATE_MODE_NUMERIC)
        word += VYLAN_BAUD_NUMERIC;
    return vylan.canSetBaudrate(handle, word);
}

}  // namespace

BitrateTestReport RunBitrateTest(const BitrateTestCalls& vylan, std::int32_t net, const processing::BitrateEntry& entry)
{
    const bool fd = isFd(entry);
    // These refusals also keep setBitrate from calling a null canSetBaudrateX. FD is asked first,
    // so a bit timing entry with FD gets the FD message.
    if (!vylan.canSetBaudrateX) {
        if (fd)
            return {false, "The version of the VYLAN library is outdated.\nPlease update the CAN driver for CAN FD "
                           "support."};
        if (entry.setting.mode == VYLAN_BITRATE_MODE_TIMING)
            return {false, "The version of the VYLAN library is outdated.\nPlease update the CAN driver for bit "
                           "timing support."};
    }
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    const VYLAN_RESULT opened = vylan.canOpen(net, fd ? VYLAN_MODE_FD : 0, 1, 1, 0, 0, &handle);
    // The text is formatted twice: the net number goes in here, and the doubled percent signs come
    // out as the %d and %08X that errorText fills with the error.
    if (opened != VYLAN_SUCCESS)
        return {false,
                errorText(vylan, formatText("The CAN net %d cannot be opened: error %%d/$%%08X", net).c_str(), opened)};
    const VYLAN_RESULT result = setBitrate(vylan, handle, entry.setting, fd);
    BitrateDetails details{};
    if (result == VYLAN_SUCCESS) {
        const VYLAN_RESULT read = vylan.canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details);
        processing::GetBitrateDetails(read, details, &details);
    }
    // The handle is closed on success and failure alike, before either report is built.
    vylan.canClose(handle);
    if (result != VYLAN_SUCCESS)
        return {false, errorText(vylan, "The bitrate setting failed with error: %d/$%08X", result)};
    std::string text = "Setting the bitrate was successful:\n\n\t" +
                       phaseText(details.rate, details.tq_pre_sp, details.tq_post_sp, details.sjw);
    if (fd)
        text += "\n\t->\n\t" + phaseText(details.rate_d, details.tq_pre_sp_d, details.tq_post_sp_d, details.sjw_d);
    return {true, text};
}

}  // namespace bitrateconfig
