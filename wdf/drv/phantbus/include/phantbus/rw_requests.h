#pragma once

// Frame requests of an open file: the non-blocking send and take, the
// blocking write and read that stay pending until the core completes them,
// the cancel routine of a pending one, and the transmit-object requests. The I/O-control interface calls
// these with the net's fast mutex held, after its own checks (attached
// handle, buffer sizes, net state); each completes the request or leaves it
// pending.

#include "phantbus/nucleus.h"
#include "phantbus/request.h"
#include "phantbus/tx_object.h"

#include <memory>

namespace phantbus {

struct FILE_CONTEXT;

// The operations table through which the core reaches these requests.
extern const OcbOperations orvekcanOcbOperations;

// Attaches the file's handle once its mode and queue sizes are known.
NTSTATUS orvekcanAttachHandle(FILE_CONTEXT* file);

// recordSize: 16 (CMSG), 24 (CMSG_T) or 80 (CMSG_X).
void orvekcanSend(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize);
void orvekcanWrite(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize);
void orvekcanTake(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize);
void orvekcanRead(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize);

// A transmit-object request (mode: TxObjMode) with its records of
// recordSize bytes: 16 (CMSG) or 80 (CMSG_X) frames, 32-byte schedule
// records, or 0 for the scheduler's start and stop, which take none. It
// never pends; the dispatch completes it with the result and no data.
NTSTATUS orvekcanTxObjRequest(FILE_CONTEXT* file, const Request& request, uint32_t mode, size_t recordSize);

// Cancel routine of a pending read or write; takes the net's mutex itself.
void orvekcanEvtRequestCancel(NetDescriptor& net, FILE_CONTEXT* file, const std::shared_ptr<Request>& request);

}  // namespace phantbus
