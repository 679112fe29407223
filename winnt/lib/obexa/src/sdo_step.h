#pragma once

// What a protocol engine asks of its runner next. Engines never touch the
// bus: they return steps, and the runner moves the frames and feeds back
// the outcome of the move:
//   Exchange, Read   -> onAnswer(frame) or onFailure(result)
//   Write, Send      -> onWritten(result)
//   ReadBlock        -> onBlock(frames) or onFailure(result)

#include "obexa/obexa.h"
#include "sdo_frame.h"

#include <optional>
#include <span>

namespace obexa::sdo {

struct Step {
    enum class Kind : uint8_t {
        Exchange,  // flush the receive queue, queue request, wait at most the rx timeout for one answer
        Read,  // wait at most the rx timeout for one frame
        Write,  // send request, waiting at most the tx timeout
        Send,  // queue frames in one call and return at once
        ReadBlock,  // wait at most the rx timeout for up to count frames, taken in one call
        Finish,  // done: send the abort frame when there is one, return result
    };

    Kind kind = Kind::Finish;
    Frame request;
    std::span<const Frame> frames;  // Send
    int32_t count = 0;  // ReadBlock
    CanCalResult result = MCAL_OK;
    std::optional<uint32_t> abortCode;

    static Step exchange(const Frame& request) { return Step(Kind::Exchange, request); }
    static Step read() { return Step(Kind::Read); }
    static Step write(const Frame& request) { return Step(Kind::Write, request); }
    static Step send(std::span<const Frame> frames)
    {
        Step step(Kind::Send);
        step.frames = frames;
        return step;
    }
    static Step readBlock(int32_t count)
    {
        Step step(Kind::ReadBlock);
        step.count = count;
        return step;
    }
    static Step finish(CanCalResult result)
    {
        Step step(Kind::Finish);
        step.result = result;
        return step;
    }
    static Step abort(uint32_t code, CanCalResult result)
    {
        Step step = finish(result);
        step.abortCode = code;
        return step;
    }

private:
    explicit Step(Kind stepKind, const Frame& frame = {}) : kind(stepKind), request(frame) { }
};

// The peer left the transfer with an abort, which stays the held frame for
// canCalGetAbortCode; an abort is never answered by another.
inline Step peerAborted()
{
    return Step::finish(ABORT);
}

// A wait that ended without a frame, or a request that could not go out,
// ends the transfer and tells the peer why: it timed out, or this side
// could not go on.
inline Step abortFailedMove(CanCalResult result)
{
    return Step::abort(result == CAN_RX_TIMEOUT ? kAbortTimeout : kAbortLocalControl, result);
}

}  // namespace obexa::sdo
