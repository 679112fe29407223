#pragma once

// The virtual board: it sends every frame at once, answers the node
// requests it serves itself, and counts the files open on it.

#include "phantbus/ntstatus.h"
#include "phantbus/osif.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace phantbus {

struct CAN_NODE;
struct NetDescriptor;

// Files open on a board, and the system-state registration that
// SmartSuspend holds while any is open. The count and the registration
// change together under the lock.
struct BoardFiles {
    std::mutex lock;
    uint32_t openCount = 0;
    bool smartSuspend = false;
    bool systemStateHeld = false;
};

// A file of the board was created (the device's file create).
void board_file_opened(BoardFiles& files, uint32_t netNumber);
// A file of the board is gone: its handle detached, or it never attached.
void board_file_closed(BoardFiles& files);

// The virtual transmission: sends every frame of the net's pending transmit
// list at once (one time stamp for them all), counts it in the bus
// statistics and puts it on the net's completed list. Takes over the net's
// spin lock that the caller holds and releases it. The backend thread is
// woken for the completed frames unless the caller, holding the net's
// mutex, goes on to complete them itself.
enum class TxCompletion { Backend, Caller };
void board_tx_done(CAN_NODE& node, std::unique_lock<OsifSpinLock> spinHeld,
                   TxCompletion completion = TxCompletion::Backend);

// The board's answer to a node sub-code. STATUS_NOT_IMPLEMENTED or
// STATUS_NOT_SUPPORTED for the sub-codes it leaves to the core (and the
// board codes it does not serve). A new bit-rate setting (sub-codes 4 and
// 30) is always reported as changed: STATUS_SUCCESS.
NTSTATUS board_ioctl(NetDescriptor& net, uint32_t subCode, const void* input, size_t inputLength, void* output,
                     size_t outputLength, size_t& written);

}  // namespace phantbus
