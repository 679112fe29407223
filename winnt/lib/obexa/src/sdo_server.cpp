// SDO server calls: waiting for a request and serving the client's upload
// or download. The request waited for stays in the handle's rx frame until
// the serving call reads it there.

#include "cal_io.h"
#include "sdo_runner.h"
#include "sdo_server_download.h"
#include "sdo_server_upload.h"
#include "sdo_server_wait.h"

#include <algorithm>

using obexa::findCal;
namespace sdo = obexa::sdo;

namespace {

constexpr uint16_t kSdoFlags = CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_QUEUED;

// Reads one request and classifies it; a failed read is returned as it is,
// without an abort frame.
CanCalResult waitForRequest(CanCalContext& ctx, bool extended, sdo::ServerRequest& request)
{
    if (CanCalResult read = obexa::readFrame(ctx); read != MCAL_OK) {
        return read;
    }
    // The multiplexer comes from the same held frame, so an abort that classifyRequest asks for
    // names the object the client requested.
    const sdo::Frame held = sdo::heldFrame(ctx);
    return sdo::conclude(ctx, sdo::muxOf(held), sdo::classifyRequest(held, ctx.flags, extended, request));
}

}  // namespace

extern "C" {

// Waits for one request and reports its length and data besides the multiplexer and kind. The
// frame stays held for the serving call, so another read on the handle before then would replace
// the request.
OBEXA_API CanCalResult canCalServerWaitEx(CanCalHandle h, uint32_t* mux, int32_t* kind, int32_t* len, uint8_t* data)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasAnyFlag(kSdoFlags)) {
        return MCAL_NOT_SUPPORTED;
    }
    if (mux == nullptr || kind == nullptr || len == nullptr || data == nullptr) {
        return MCAL_PARA_ERROR;
    }
    sdo::ServerRequest request;
    const CanCalResult result = waitForRequest(*ctx, true, request);
    // The outputs depend on received and not on result, so they can be filled even when an error
    // is returned. Without a kind in the request, the caller's value of *kind stays.
    if (request.received) {
        *mux = request.mux;
        *len = request.length;
        *kind = request.kind.value_or(*kind);
        // No size is passed for data, so the caller's buffer must have room for request.dataCount
        // bytes.
        std::copy_n(request.data.begin(), request.dataCount, data);
    }
    return result;
}

OBEXA_API CanCalResult canCalServerWait(CanCalHandle h, uint32_t* mux, int32_t* kind)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (mux == nullptr || kind == nullptr) {
        return MCAL_PARA_ERROR;
    }
    sdo::ServerRequest request;
    const CanCalResult result = waitForRequest(*ctx, false, request);
    if (request.received) {
        *mux = request.mux;
        *kind = request.kind.value_or(*kind);
    }
    return result;
}

// Takes in the object that the client of the held request writes, so a canCalServerWait or
// canCalServerWaitEx must come first.
OBEXA_API CanCalResult canCalServerUpload(CanCalHandle h, uint8_t* buf, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // A null buf is allowed when a consumer takes the data or when *len leaves no room to write
    // into.
    if (len == nullptr || (buf == nullptr && ctx->consumer == nullptr && *len > 0)) {
        return MCAL_PARA_ERROR;
    }
    // The multiplexer is taken from the request before the run, since later segments replace the
    // held frame and carry data in bytes 1-3.
    const sdo::Frame request = sdo::heldFrame(*ctx);
    sdo::ServerUpload upload(sdo::UploadSink(ctx->consumer, ctx->consumerUser, buf), *len);
    return sdo::run(*ctx, sdo::muxOf(request), upload, upload.begin(request));
}

OBEXA_API CanCalResult canCalServerDownload(CanCalHandle h, const uint8_t* data, int32_t len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // A negative len has to stop here: ServerDownload treats 4 or less as expedited, and fill
    // reports success for a count below zero without writing a byte.
    if (len < 0 || (data == nullptr && ctx->provider == nullptr && len > 0)) {
        return MCAL_PARA_ERROR;
    }
    const sdo::Frame request = sdo::heldFrame(*ctx);
    sdo::ServerDownload download(ctx->flags, sdo::DownloadSource(ctx->provider, ctx->providerUser, data), len);
    return sdo::run(*ctx, sdo::muxOf(request), download, download.begin(request));
}

}  // extern "C"
