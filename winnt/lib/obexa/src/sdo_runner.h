#pragma once

// Drives an SDO engine over a CAL handle. This is the only place where the
// engines' steps become frames on the bus.

#include "cal_context.h"
#include "sdo_block_frame.h"
#include "sdo_step.h"

#include <array>

namespace obexa::sdo {

// Frames taken in by one ReadBlock step.
using BlockFrames = std::array<Frame, kMaxBlockSize>;

// The frame the handle received last, as the engines read it.
Frame heldFrame(const CanCalContext& ctx);

// Sends the abort frame for the object in mux, waiting at most the tx
// timeout; the result is the frame write's.
CanCalResult sendAbort(CanCalContext& ctx, uint32_t mux, uint32_t code);

// Ends a transfer by its finishing step: sends the abort frame for the
// object in mux when the step asks for one and returns the step's result.
CanCalResult conclude(CanCalContext& ctx, uint32_t mux, const Step& step);

// The moves of the steps; the frames received land in the handle's rx frame
// (the last of a block does, or an abort among them).
CanCalResult exchange(CanCalContext& ctx, const Frame& request);
CanCalResult receive(CanCalContext& ctx);
CanCalResult write(CanCalContext& ctx, const Frame& request);
CanCalResult send(CanCalContext& ctx, std::span<const Frame> frames);
CanCalResult receiveBlock(CanCalContext& ctx, int32_t count, BlockFrames& frames, int32_t& received);

// One move and the engine's handling of its outcome. An engine has the
// handlers of the steps it asks for, and only those.
template <typename Engine>
Step advance(CanCalContext& ctx, Engine& engine, const Step& step)
{
    switch (step.kind) {
    case Step::Kind::Exchange:
    case Step::Kind::Read: {
        const CanCalResult moved = step.kind == Step::Kind::Exchange ? exchange(ctx, step.request) : receive(ctx);
        return moved == MCAL_OK ? engine.onAnswer(heldFrame(ctx)) : engine.onFailure(moved);
    }
    case Step::Kind::Write:
    case Step::Kind::Send:
        if constexpr (requires { engine.onWritten(MCAL_OK); }) {
            return engine.onWritten(step.kind == Step::Kind::Write ? write(ctx, step.request) : send(ctx, step.frames));
        }
        break;
    case Step::Kind::ReadBlock:
        if constexpr (requires(std::span<const Frame> frames) { engine.onBlock(frames); }) {
            BlockFrames frames;
            int32_t received = 0;
            const CanCalResult moved = receiveBlock(ctx, step.count, frames, received);
            return moved == MCAL_OK ? engine.onBlock(std::span<const Frame>(frames.data(), size_t(received)))
                                    : engine.onFailure(moved);
        }
        break;
    case Step::Kind::Finish:
        return step;
    }
    // A move the engine has no handler for ends the transfer.
    return Step::finish(MCAL_SYS_ERROR);
}

// Runs engine from step until it finishes; mux names the object of the
// abort frame that a failing engine asks for.
template <typename Engine>
CanCalResult run(CanCalContext& ctx, uint32_t mux, Engine& engine, Step step)
{
    while (step.kind != Step::Kind::Finish) {
        step = advance(ctx, engine, step);
    }
    return conclude(ctx, mux, step);
}

}  // namespace obexa::sdo
