// SDO block transfer calls, client and server side. They need a handle
// whose queues hold a whole block (flag 0x0010); the server calls serve the
// request that canCalServerWaitEx left in the handle, which refuses block
// requests on other handles.

#include "sdo_block_client.h"
#include "sdo_block_server.h"
#include "sdo_runner.h"

using obexa::findCal;
namespace sdo = obexa::sdo;

namespace {

// A null pointer is accepted with length 0, which makes an empty transfer possible.
bool dataMissing(const uint8_t* data, int32_t len)
{
    return len < 0 || (data == nullptr && len > 0);
}
// len is tested first because the second half reads through it. A null buffer passes when the
// capacity is 0.
bool bufferMissing(const uint8_t* buf, const int32_t* len)
{
    return len == nullptr || (buf == nullptr && *len > 0);
}

}  // namespace

extern "C" {

OBEXA_API CanCalResult canCalClientBlockDownload(CanCalHandle h, uint32_t mux, const uint8_t* data, int32_t len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasAnyFlag(CANCAL_FLAG_SDO_QUEUED)) {
        return MCAL_NOT_SUPPORTED;
    }
    if (dataMissing(data, len)) {
        return MCAL_PARA_ERROR;
    }
    sdo::ClientBlockDownload download(ctx->flags, mux, data, len);
    return sdo::run(*ctx, mux, download, download.begin());
}

OBEXA_API CanCalResult canCalClientBlockUpload(CanCalHandle h, uint32_t mux, uint8_t* buf, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasAnyFlag(CANCAL_FLAG_SDO_QUEUED)) {
        return MCAL_NOT_SUPPORTED;
    }
    if (bufferMissing(buf, len)) {
        return MCAL_PARA_ERROR;
    }
    // The upload keeps a reference to *len and writes the received length through it, so len must
    // stay valid for the whole call.
    sdo::ClientBlockUpload upload(ctx->flags, mux, buf, *len);
    // With CANCAL_MUX_ANSWER_HELD set, no new request is made: the held frame is treated as the
    // server's answer to the initiate request, and the transfer goes on from there.
    const sdo::Step first = (mux & CANCAL_MUX_ANSWER_HELD) ? upload.onAnswer(sdo::heldFrame(*ctx)) : upload.begin();
    const CanCalResult result = sdo::run(*ctx, mux, upload, first);
    // When the server answered with a normal upload, the result of the run is dropped. The flag
    // added to mux makes canCalClientUpload start from the answer already received instead of
    // asking again.
    if (upload.handsOver()) {
        return canCalClientUpload(h, mux | CANCAL_MUX_ANSWER_HELD, buf, len);
    }
    return result;
}

// Upload is seen from the server here: it takes in the data of a client's block download and
// stores it in buf.
OBEXA_API CanCalResult canCalServerBlockUpload(CanCalHandle h, uint8_t* buf, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (bufferMissing(buf, len)) {
        return MCAL_PARA_ERROR;
    }
    const sdo::Frame request = sdo::heldFrame(*ctx);
    sdo::ServerBlockUpload upload(ctx->flags, buf, *len);
    // The multiplexer comes from the client's held request, as the caller passes none.
    return sdo::run(*ctx, sdo::muxOf(request), upload, upload.begin(request));
}

// The counterpart of canCalServerBlockUpload: it answers a client's block upload request by
// sending data.
OBEXA_API CanCalResult canCalServerBlockDownload(CanCalHandle h, const uint8_t* data, int32_t len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (dataMissing(data, len)) {
        return MCAL_PARA_ERROR;
    }
    const sdo::Frame request = sdo::heldFrame(*ctx);
    sdo::ServerBlockDownload download(ctx->flags, data, len);
    return sdo::run(*ctx, sdo::muxOf(request), download, download.begin(request));
}

}  // extern "C"
