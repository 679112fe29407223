// SDO client calls: upload, download and abort frames.

#include "sdo_client_download.h"
#include "sdo_client_upload.h"
#include "sdo_runner.h"

using obexa::findCal;
namespace sdo = obexa::sdo;

extern "C" {

OBEXA_API CanCalResult canCalClientUpload(CanCalHandle h, uint32_t mux, uint8_t* buf, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // A null buffer is accepted when a consumer is installed to take the data, or when the
    // capacity is 0.
    if (len == nullptr || (buf == nullptr && ctx->consumer == nullptr && *len > 0)) {
        return MCAL_PARA_ERROR;
    }
    sdo::ClientUpload upload(ctx->flags, mux, sdo::UploadSink(ctx->consumer, ctx->consumerUser, buf), *len,
                             ctx->byteCount);
    // After a size report the server's initiate answer is still held:
    // going on with it continues the same transfer.
    const sdo::Step first = (mux & CANCAL_MUX_ANSWER_HELD) ? upload.onAnswer(sdo::heldFrame(*ctx)) : upload.begin();
    return sdo::run(*ctx, mux, upload, first);
}

OBEXA_API CanCalResult canCalClientDownload(CanCalHandle h, uint32_t mux, const uint8_t* data, int32_t len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // Here a provider can stand in for the data pointer, and a null pointer with length 0 is an
    // empty download.
    if (len < 0 || (data == nullptr && ctx->provider == nullptr && len > 0)) {
        return MCAL_PARA_ERROR;
    }
    sdo::ClientDownload download(ctx->flags, mux, sdo::DownloadSource(ctx->provider, ctx->providerUser, data), len,
                                 ctx->byteCount);
    // begin makes the opening step, and run carries the transfer on from it with the download
    // object, which lives only for this call.
    return sdo::run(*ctx, mux, download, download.begin());
}

// Sends an abort for mux with the caller's code. The code is passed by pointer, so null is refused
// before it is read.
OBEXA_API CanCalResult canCalAbortDomain(CanCalHandle h, uint32_t mux, const uint32_t* code)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (code == nullptr) {
        return MCAL_PARA_ERROR;
    }
    return sdo::sendAbort(*ctx, mux, *code);
}

// Reads the code from the frame in rxFrame, not from a stored status: once another kind of frame
// is there, the result is MCAL_NO_ABORT_CODE and *code is not written.
OBEXA_API CanCalResult canCalGetAbortCode(CanCalHandle h, uint32_t* code)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (code == nullptr) {
        return MCAL_PARA_ERROR;
    }
    // Bytes 4 to 7 hold the code with the lowest byte first: 11 00 09 06 in hex reads as
    // 0x06090011.
    if (ctx->rxFrame.data[0] != sdo::kAbortCommand) {
        return MCAL_NO_ABORT_CODE;
    }
    *code = sdo::readLe32(&ctx->rxFrame.data[4]);
    return MCAL_OK;
}

}  // extern "C"
