/*
 * Carries out the moves that engine steps ask for, converting between Frame and the CAL records on
 * the way. The run loop calls these functions through advance until a step finishes, and conclude
 * then sends the abort frame if there is one. Received frames pass through the handle's rx frame,
 * which heldFrame copies for the engine.
 */
#include "sdo_runner.h"

#include "cal_io.h"

#include <algorithm>

namespace obexa::sdo {

Frame heldFrame(const CanCalContext& ctx)
{
    Frame frame;
    int32_t length = 0;
    unloadFrame(ctx.rxFrame, frame.data.data(), &length);
    frame.length = static_cast<uint8_t>(length);
    return frame;
}

CanCalResult sendAbort(CanCalContext& ctx, uint32_t mux, uint32_t code)
{
    return write(ctx, abortFrame(mux, code));
}

CanCalResult conclude(CanCalContext& ctx, uint32_t mux, const Step& step)
{
    if (step.abortCode) {
        // The engine's result stands whatever becomes of the abort frame.
        sendAbort(ctx, mux, *step.abortCode);
    }
    return step.result;
}

CanCalResult exchange(CanCalContext& ctx, const Frame& request)
{
    return writeRead(ctx, request.data.data(), request.length);
}

CanCalResult receive(CanCalContext& ctx)
{
    return readFrame(ctx);
}

CanCalResult write(CanCalContext& ctx, const Frame& request)
{
    return writeFrame(ctx, request.data.data(), request.length);
}

CanCalResult send(CanCalContext& ctx, std::span<const Frame> frames)
{
    std::array<CMSG, kMaxBlockSize> records{};
    // The count is capped at the size of records, so frames past kMaxBlockSize are not queued.
    const size_t count = std::min(frames.size(), records.size());
    for (size_t i = 0; i < count; ++i) {
        records[i].id = ctx.txId;
        loadFrame(records[i], frames[i].data.data(), frames[i].length);
    }
    return queueFrames(ctx, records.data(), static_cast<int32_t>(count));
}

CanCalResult receiveBlock(CanCalContext& ctx, int32_t count, BlockFrames& frames, int32_t& received)
{
    std::array<CMSG, kMaxBlockSize> records{};
    // received goes in as the number wanted and comes back as the number read. It is clamped
    // before the call to the room in records and again afterwards to keep the loop within both
    // arrays.
    received = std::clamp(count, 0, kMaxBlockSize);
    const CanCalResult read = readFrames(ctx, records.data(), received);
    if (read != MCAL_OK) {
        received = 0;
        return read;
    }
    received = std::clamp(received, 0, kMaxBlockSize);
    for (size_t i = 0; i < size_t(received); ++i) {
        int32_t length = 0;
        unloadFrame(records[i], frames[i].data.data(), &length);
        frames[i].length = static_cast<uint8_t>(length);
        // The whole byte is compared because isAbort would also take a block segment starting with
        // 0x85 for an abort.
        if (frames[i].data[0] == kAbortCommand) {
            // The transfer ends here: the abort stays the held frame for
            // canCalGetAbortCode, whatever came after it.
            ctx.rxFrame = records[i];
            // The abort itself is counted, so the engine finds it as the last frame: at index 4,
            // received becomes 5.
            received = static_cast<int32_t>(i + 1);
            break;
        }
    }
    return MCAL_OK;
}

}  // namespace obexa::sdo
