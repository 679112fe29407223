#pragma once

#include "vylan/vylan.h"

#include <array>
#include <cstdint>
#include <string>

// The send bar's typing rules and the frame it builds, without widgets.
// Every rule takes a field's text right after a change and returns what
// the field keeps: the text without its last character when that character
// breaks the rule.
namespace sendbar {

// A change handler looks at the field's first line, at most this long.
inline constexpr std::size_t kFieldReadLimit = 15;
inline constexpr int kDataBytes = 8;

std::string FilterDataByte(const std::string& text);
// The identifier field (1015): digits of the base, 8 hexadecimal or 9
// decimal characters, below 2048 (below 0x20000000 with "29-Bit").
std::string FilterIdentifier(const std::string& text, bool decimal, bool is29);
// "Fro&m:" and "T&o:": digits of the base, at most 2047 (0x1FFFFFFF with the
// filter's 29-bit box).
std::string FilterRangeField(const std::string& text, bool decimal, bool is29);

// An identifier text read in a base; empty or unreadable reads as 0.
std::uint32_t ParseIdentifier(const std::string& text, bool decimal);
// An identifier field written again after the base switched; an empty
// field stays empty.
std::string ConvertIdentifierBase(const std::string& text, bool wasDecimal);

struct Fields {
    std::string id;
    std::string length;
    std::array<std::string, kDataBytes> data;
    bool rtr = false;
    bool is29 = false;
    bool event = false;
};

// The length a typed data byte asks for: the field's number, raised to
// cover byte index when it does not yet; nothing when it already covers it.
bool LengthToCover(int byteIndex, const std::string& lengthText, std::string& newLength);

struct Frame {
    CMSG msg{};
    bool event = false;
};
Frame BuildFrame(const Fields& fields, bool decimal, bool customEvents);

// "Clear": a first click empties data and length, a second one (all data
// fields already empty) the identifier too, and unchecks "RTR".
void Clear(Fields& fields);

// The length field while "RTR" is checked and after: checking keeps the
// first three characters (a blank for none) and shows "0"; unchecking puts
// the first kept character back.
std::string SaveLengthForRtr(const std::string& length);
std::string RestoreLengthAfterRtr(const std::string& saved);

// Sending on the net's transmit handle.
struct Transmitter {
    PFN_canWrite canWrite = nullptr;
    PFN_canSend canSend = nullptr;
    VYLAN_HANDLE txHandle = VYLAN_NO_HANDLE;
    bool txOpen = false;
    bool linMode = false;
};
enum class SendOutcome { Sent, NoTxHandle, EventFailed, FrameFailed };
struct SendResult {
    SendOutcome outcome = SendOutcome::Sent;
    VYLAN_RESULT code = VYLAN_SUCCESS;
};
SendResult Send(const Frame& frame, const Transmitter& transmitter);
// The text shown for a failed send, empty for none.
std::string FailureText(const SendResult& result);

}  // namespace sendbar
