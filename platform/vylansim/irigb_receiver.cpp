/*
 * Answers questions to a net's simulated IRIG-B receiver and stores the settings sent to it.
 * take() decides by the frame's length: an empty frame gets a reply built by fillReply(), a longer
 * one may change the state and gets none. The time does not tick in memory; runningTime() derives
 * it from the last set time and the clock ticks since.
 */
#include "irigb_receiver.h"

#include "win/clock.h"

#include <cstring>

namespace vylansim::irigb {
namespace {

constexpr int32_t kTime = VYLAN_EV_BASE + 0xA1;
constexpr int32_t kStatus = VYLAN_EV_BASE + 0xA8;
constexpr int32_t kConfiguration = VYLAN_EV_BASE + 0xA9;

uint64_t runningTime(const IrigBState& state, uint64_t now)
{
    // Whole seconds and the remainder are scaled apart, because shifting all elapsed ticks by 32
    // would overflow after 2^32 of them. After 1.5 seconds the sum adds 1 to the upper half and
    // 0x80000000 to the lower.
    const uint64_t elapsed = now - state.setAtTick;
    const uint64_t perSecond = uint64_t(win::kPerformanceFrequency);
    return state.time + ((elapsed / perSecond) << 32) + ((elapsed % perSecond) << 32) / perSecond;
}

unsigned replyLength(int32_t id)
{
    return id == kStatus ? 4 : id == kConfiguration ? 2 : 8;
}

void fillReply(const IrigBState& state, int32_t id, uint64_t now, uint8_t* data)
{
    static const char* const texts[] = {"VYLANSIM", "IRIG-B", "RX 1.0"};
    const uint64_t time = state.timeSet ? runningTime(state, now) : 0;
    switch (id - VYLAN_EV_BASE) {
    case 0xA1:
    case 0xB0:
        std::memcpy(data, &time, 8);
        break;
    case 0xA8:
        data[0] = state.timeSet;
        break;
    case 0xA9:
        data[0] = state.configuration;
        data[1] = state.year;
        break;
    case 0xAD:
    case 0xAE:
    case 0xAF:
        // Copies no terminator. The caller's zeroed buffer pads "IRIG-B" with two zero bytes,
        // while "VYLANSIM" fills all eight.
        std::memcpy(data, texts[id - VYLAN_EV_BASE - 0xAD], std::strlen(texts[id - VYLAN_EV_BASE - 0xAD]));
        break;
    case 0xB1:
        std::memcpy(data, &now, 8);
        break;
    default:  // 0xAB, 0xAC: nothing to diagnose on a simulated receiver
        break;
    }
}

}  // namespace

bool isReceiverFrame(int32_t id)
{
    const int32_t event = id - VYLAN_EV_BASE;
    return event == 0xA1 || event == 0xA8 || event == 0xA9 || (event >= 0xAB && event <= 0xB1);
}

std::optional<CMSG_X> take(IrigBState& state, const CMSG_X& frame, uint64_t now)
{
    const unsigned length = frame.len & VYLAN_LEN_DLC_MASK;
    if (length == 0) {
        CMSG_X answer{};
        answer.id = frame.id;
        answer.len = uint8_t(replyLength(frame.id));
        answer.timestamp = now;
        fillReply(state, frame.id, now, answer.data);
        return answer;
    }
    // A command too short for its identifier changes nothing and, like a valid one, gets no
    // answer.
    if (frame.id == kConfiguration && length >= 2) {
        state.configuration = frame.data[0];
        state.year = frame.data[1];
    } else if (frame.id == kTime && length >= 8) {
        std::memcpy(&state.time, frame.data, 8);
        state.setAtTick = now;
        state.timeSet = 1;
    }
    return std::nullopt;
}

}  // namespace vylansim::irigb
