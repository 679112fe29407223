#pragma once

// Frame moves on a CAL handle, shared by the frame calls and the SDO
// engines' runners. Each is one VYLAN call; only the block transfers move
// several frames at once.

#include "cal_context.h"

namespace obexa {

// len goes into the length byte as given; the first len data bytes follow
// (8 when len is 8 or more, none when it is 0 or less).
void loadFrame(CMSG& frame, const uint8_t* data, int32_t len);
// A received frame's 8 data bytes and its length code with the
// remote-request bit.
void unloadFrame(const CMSG& frame, uint8_t* data, int32_t* len);

// Queues the tx frame with data (or a remote request on the rx identifier
// when len has 0x10), returning at once.
CanCalResult queueFrame(CanCalContext& ctx, const uint8_t* data, int32_t len);
// Sends the tx frame with data, waiting at most the tx timeout.
CanCalResult writeFrame(CanCalContext& ctx, const uint8_t* data, int32_t len);
// Waits at most the rx timeout for one frame into the rx frame; a handle
// without rx identifier receives nothing.
CanCalResult readFrame(CanCalContext& ctx);
// Queues count frames in one call, returning at once.
CanCalResult queueFrames(CanCalContext& ctx, const CMSG* frames, int32_t count);
// Waits at most the rx timeout for up to count frames, taken in one call;
// count out is the number received. The last of them becomes the rx frame.
CanCalResult readFrames(CanCalContext& ctx, CMSG* frames, int32_t& count);
// Request and answer: flushes the receive queue, queues the request and
// waits for one answer into the rx frame.
CanCalResult writeRead(CanCalContext& ctx, const uint8_t* data, int32_t len);

}  // namespace obexa
