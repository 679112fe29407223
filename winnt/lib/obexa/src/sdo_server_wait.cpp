/*
 * Sorts the request a server waited for: the frame length is checked first, then the command class
 * picks the kind and, for downloads and block transfers, a helper that fills in sizes and data.
 * The outcome travels twice, as fields of the ServerRequest and as the Step that ends the wait.
 */
#include "sdo_server_wait.h"

#include "sdo_block_frame.h"

#include <algorithm>

namespace obexa::sdo {
namespace {

Step downloadRequest(const Frame& request, bool extended, ServerRequest& out)
{
    const uint8_t command = request.data[0];
    if (extended && (command & kExpedited)) {
        out.kind = kRequestExpeditedDownload;
        out.dataCount = expeditedDataCount(command);
        // Without a size indication length stays 0, yet dataCount still tells how many bytes were
        // copied.
        out.length = (command & kSizeIndicated) ? out.dataCount : 0;
        std::copy_n(&request.data[4], out.dataCount, out.data.begin());
        return Step::finish(MCAL_OK);
    }
    out.kind = kRequestDownload;
    if (extended && (command & kSizeIndicated)) {
        out.length = static_cast<int32_t>(readLe32(&request.data[4]));
    }
    return Step::finish(MCAL_OK);
}

Step blockRequest(const Frame& request, uint16_t flags, ServerRequest& out)
{
    const bool upload = commandClass(request) == kBlockUploadRequest;
    out.kind = upload ? kRequestBlockUpload : kRequestBlockDownload;
    // Only a handle with queues of a whole block can serve a block transfer.
    if (!(flags & CANCAL_FLAG_SDO_QUEUED)) {
        // kind is already set here, so the caller learns what was asked even when the request is
        // refused.
        return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
    }
    if (upload && request.data[kBlockSizeByte] > kMaxBlockSize) {
        return Step::abort(kAbortBlockSize, MCAL_WRONG_CLIENT_REQUEST);
    }
    if (!upload && (request.data[0] & kBlockSizeIndicated)) {
        out.length = static_cast<int32_t>(readLe32(&request.data[4]));
    }
    return Step::finish(MCAL_OK);
}

}  // namespace

Step classifyRequest(const Frame& request, uint16_t flags, bool extended, ServerRequest& out)
{
    out = ServerRequest{};
    out.received = true;
    out.mux = muxOf(request);
    // Four bytes are enough for command, index and subindex.
    const bool shortAccepted = (flags & CANCAL_FLAG_SDO_SHORT_ANSWERS) && request.length >= 4;
    if (request.length != kFrameLength && !shortAccepted) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
    }
    switch (commandClass(request)) {
    case kInitiateDownloadRequest:
        return downloadRequest(request, extended, out);
    case kInitiateUploadRequest:
        out.kind = kRequestUpload;
        return Step::finish(MCAL_OK);
    case kClassAbort:
        // kind stays empty here, and the result alone tells the caller that the client gave up.
        return Step::finish(ABORT);
    case kBlockUploadRequest:
    case kBlockDownloadRequest:
        if (extended) {
            return blockRequest(request, flags, out);
        }
        break;
    default:
        break;
    }
    return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
}

}  // namespace obexa::sdo
