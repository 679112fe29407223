#pragma once

// What a protocol engine asks of its runner next. Engines never touch the
// bus: they return steps, and the runner moves the frames and feeds back
// the answer or the failure of the move.

#include "obexa/obexa.h"
#include "sdo_frame.h"

#include <optional>

namespace obexa::sdo {

struct Step {
    enum class Kind : uint8_t {
        Exchange,  // send request, then wait at most the rx timeout for one answer
        Finish,    // done: send the abort frame when there is one, return result
    };

    Kind kind = Kind::Finish;
    Frame request;
    CanCalResult result = MCAL_OK;
    std::optional<uint32_t> abortCode;

    static Step exchange(const Frame& request) { return {Kind::Exchange, request, MCAL_OK, std::nullopt}; }
    static Step finish(CanCalResult result) { return {Kind::Finish, {}, result, std::nullopt}; }
    static Step abort(uint32_t code, CanCalResult result) { return {Kind::Finish, {}, result, code}; }
};

}  // namespace obexa::sdo
