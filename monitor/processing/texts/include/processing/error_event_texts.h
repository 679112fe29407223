#pragma once

#include <cstdint>
#include <string>

// Texts of the error event frames of controllers of type 0, 3 and 6: data
// byte 0 the status register, 1 the error code capture, 2 and 3 the receive
// and transmit error counters, 4 (type 6) the transmit status.
namespace processing {

struct ErrorEventFields {
    std::uint8_t controllerType = 0;
    std::uint8_t capture = 0;
    std::uint8_t status = 0;
    std::uint8_t rxCounter = 0;
    std::uint8_t txCounter = 0;
    std::uint8_t txStatus = 0;
};

// "Rx " or "Tx " by bit 5 of the capture byte.
std::string ErrorCaptureDirectionName(std::uint8_t capture);
// By bits 6-7: "bit error", "form error", "stuff error", "other type of error".
std::string ErrorCaptureTypeName(std::uint8_t capture);
// By bits 0-4: the long name of the frame segment.
std::string ErrorCaptureSegmentName(std::uint8_t capture);

// One line ("ECC: Rx bit   "ID.28-21" ErC: R  1 T  0 SR: ..."); empty for
// other controller types.
std::string FormatErrorEventSummary(const ErrorEventFields& fields);
// The multi-line explanation; empty for other controller types.
std::string FormatErrorEventDetail(const ErrorEventFields& fields);

}  // namespace processing
