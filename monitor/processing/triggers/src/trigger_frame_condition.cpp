/*
 * Turns a frame condition as the user enters it into ranges, lengths and masks that can be tested
 * per frame, and derives the "any" flags of an event condition. Compile reads only the user fields
 * and replaces the whole compiled part, so it must run again after they change; Arm does this for
 * both frame conditions. Summary prints the user fields.
 */
#include <utility>

#include "processing/trigger_settings.h"
#include "processing/text_format.h"

namespace processing {

namespace {

constexpr std::int32_t kLast11BitId = 2047;
constexpr std::int32_t kLast29BitId = 0x1FFFFFFF;
constexpr std::int32_t k29BitFlag = 0x20000000;

const char* onOff(bool value)
{
    return value ? "on" : "off";
}

}  // namespace

void TriggerEventCondition::DeriveAny()
{
    anyState = !(vyev_cs_ok || vyev_cs_pas || vyev_cs_wrn || vyev_cs_lst || vyev_cs_off);
    anySingleError = !(vyev_se_bit || vyev_se_frm || vyev_se_stf || vyev_se_oth);
}

void TriggerFrameCondition::Compile()
{
    Compiled c;
    const std::int32_t lastId = can_29Bit ? kLast29BitId : kLast11BitId;
    // An id beyond the frame format counts as open. For 11-bit ids, -1 to 100 gives 0..100, 100 to
    // -1 gives 100 alone, and 3000 to -1 gives 0..2047.
    c.idFrom = (can_id_from < 0 || can_id_from > lastId) ? -1 : can_id_from;
    c.idTo = (can_id_to < 0 || can_id_to > lastId) ? -1 : can_id_to;
    if (c.idFrom == -1) {
        c.idFrom = 0;
        if (c.idTo == -1)
            c.idTo = lastId;
    }
    if (c.idTo == -1)
        c.idTo = c.idFrom;

    c.exactLength = can_len != -1;
    c.lengthValue = can_len == -1 ? 0u : static_cast<std::uint32_t>(can_len);

    if (can_29Bit) {
        c.idFrom |= k29BitFlag;
        c.idTo |= k29BitFlag;
    }
    if (c.idFrom > c.idTo)
        std::swap(c.idFrom, c.idTo);

    // A remote condition overrides any can_len and, carrying no data, skips the byte masks below.
    if (can_rtr) {
        c.exactLength = true;
        c.lengthValue = 0x10;
    }

    c.minimumLength = 0;
    if (!can_rtr && !(c.exactLength && c.lengthValue == 0)) {
        const std::uint32_t considered = (c.exactLength && c.lengthValue <= 8) ? (c.lengthValue & 0x0F) : 8;
        for (std::uint32_t i = 0; i < considered; ++i) {
            if (!can_valid[i])
                continue;
            // Ends as the position of the last tested byte: masks on bytes 1 and 4 give 4.
            if (can_mask[i] || can_maskNE[i])
                c.minimumLength = static_cast<std::int32_t>(i) + 1;
            if (can_mask[i]) {
                c.maskActive = true;
                c.mask[i] = can_mask[i];
            }
            if (can_maskNE[i]) {
                c.maskNeActive = true;
                c.neMask[i] = can_maskNE[i];
            }
        }
        for (std::size_t i = 0; i < 8; ++i) {
            // Masked in advance, so a frame byte needs one AND and a compare: data 0x5A with mask
            // 0xF0 gives 0x50.
            c.value[i] = static_cast<std::uint8_t>(can_data[i] & c.mask[i]);
            c.neValue[i] = static_cast<std::uint8_t>(can_data[i] & c.neMask[i]);
        }
    }
    compiled = c;
}

std::string TriggerFrameCondition::Summary() const
{
    std::string text = formatText(" id_from:%d to:%d l:%d 29b:%s rtr:%s ", can_id_from, can_id_to, can_len,
                                  onOff(can_29Bit), onOff(can_rtr));
    text += " d:";
    for (std::size_t i = 0; i < 8; ++i)
        text += can_valid[i] ? formatText("%02X", can_data[i]) : std::string("--");
    text += " mM:";
    for (std::uint8_t byte : can_mask)
        text += formatText("%02X", byte);
    text += " mD:";
    for (std::uint8_t byte : can_maskNE)
        text += formatText("%02X", byte);
    return text;
}

}  // namespace processing
