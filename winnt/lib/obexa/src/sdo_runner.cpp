#include "sdo_runner.h"

#include "cal_io.h"

namespace obexa::sdo {

Frame heldFrame(const CanCalContext& ctx) {
    Frame frame;
    int32_t length = 0;
    unloadFrame(ctx.rxFrame, frame.data.data(), &length);
    frame.length = static_cast<uint8_t>(length);
    return frame;
}

CanCalResult sendAbort(CanCalContext& ctx, uint32_t mux, uint32_t code) {
    const Frame frame = abortFrame(mux, code);
    return writeFrame(ctx, frame.data.data(), frame.length);
}

CanCalResult exchange(CanCalContext& ctx, const Frame& request) {
    return writeRead(ctx, request.data.data(), request.length);
}

}  // namespace obexa::sdo
