/*
 * Passes a node request to nuc_ioctl and, when that answers STATUS_DEVICE_BUSY, blocks until the
 * result arrives, so callers see every request as synchronous and must hold the net's mutex.
 */
#include "phantbus/node_requests.h"

#include "phantbus/file_context.h"
#include "phantbus/nucleus_state.h"

namespace phantbus {

NTSTATUS orvekcanNodeIoctl(FILE_CONTEXT* file, uint32_t subCode, const void* input, size_t inputLength, void* output,
                           size_t outputLength, size_t& written)
{
    NodeRequestWait waiting;
    const NTSTATUS status = nuc_ioctl(file, &waiting, subCode, input, inputLength, output, outputLength, written);
    if (status != STATUS_DEVICE_BUSY)
        return status;
    // The board answers from its own context, which needs the mutex.
    OsifFastMutex& mutex = file->net->mutex;
    mutex.unlock();
    // No timeout: waiting is on this stack and must outlive the answer.
    waiting.done.wait();
    mutex.lock();
    return waiting.result;
}

}  // namespace phantbus
