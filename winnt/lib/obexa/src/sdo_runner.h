#pragma once

// Drives an SDO engine over a CAL handle. This is the only place where the
// engines' steps become frames on the bus.

#include "cal_context.h"
#include "sdo_step.h"

namespace obexa::sdo {

// The frame the handle received last, as the engines read it.
Frame heldFrame(const CanCalContext& ctx);

// Sends the abort frame for the object in mux, waiting at most the tx
// timeout; the result is the frame write's.
CanCalResult sendAbort(CanCalContext& ctx, uint32_t mux, uint32_t code);

// One request and its answer: the answer lands in the handle's rx frame.
CanCalResult exchange(CanCalContext& ctx, const Frame& request);

// Runs engine from step until it finishes; mux names the object of the
// abort frame that a failing engine asks for.
template <typename Engine>
CanCalResult run(CanCalContext& ctx, uint32_t mux, Engine& engine, Step step) {
    while (step.kind == Step::Kind::Exchange) {
        const CanCalResult answered = exchange(ctx, step.request);
        step = answered == MCAL_OK ? engine.onAnswer(heldFrame(ctx)) : engine.onFailure(answered);
    }
    if (step.abortCode) {
        // The engine's result stands whatever becomes of the abort frame.
        sendAbort(ctx, mux, *step.abortCode);
    }
    return step.result;
}

}  // namespace obexa::sdo
