#pragma once

// The state that an open file of a net keeps between requests: the settings
// given before attach, the pending read and write with their buffers, and
// the event that tells its close that the handle is gone.

#include "phantbus/osif.h"
#include "phantbus/request.h"

#include <cstdint>
#include <memory>

namespace phantbus {

struct NetDescriptor;
struct ocb;

// Transmit state of a file.
constexpr uint32_t TX_STATE_IDLE = 0;
constexpr uint32_t TX_STATE_WRITE = 1;  // a blocking write is pending
constexpr uint32_t TX_STATE_SEND = 2;  // frames of a non-blocking send are outstanding
constexpr uint32_t TX_STATE_OBJECT = 4;  // a transmit-object request runs
// Receive state of a file.
constexpr uint32_t RX_STATE_IDLE = 0;
constexpr uint32_t RX_STATE_READ = 1;  // a blocking read is pending
constexpr uint32_t RX_STATE_TAKE = 2;  // a non-blocking take runs
// Added to either state by the cancel routine.
constexpr uint32_t STATE_CANCELLED = 0x10;
constexpr uint32_t STATE_MASK = 0x0F;

constexpr uint32_t MODE_UNSET = 0xFFFFFFFF;

struct FILE_CONTEXT {
    explicit FILE_CONTEXT(NetDescriptor& descriptor) : net(&descriptor) { }
    FILE_CONTEXT(const FILE_CONTEXT&) = delete;
    FILE_CONTEXT& operator=(const FILE_CONTEXT&) = delete;

    NetDescriptor* net;
    ocb* handle = nullptr;  // set while attached

    // Given before attach.
    uint32_t mode = MODE_UNSET;
    uint32_t txQueueSize = 0;  // 0 until given
    uint32_t rxQueueSize = 0;
    // Milliseconds, 0 = wait forever.
    uint32_t txTimeout = 0;
    uint32_t rxTimeout = 0;

    // The request whose frames are being sent, and where its next record is.
    std::shared_ptr<Request> writeRequest;  // only while a blocking write is pending
    const uint8_t* txBuffer = nullptr;
    size_t txLength = 0;
    size_t txRecordSize = 0;
    size_t txReadPos = 0;
    uint32_t txState = TX_STATE_IDLE;
    // Frames of an earlier send still outstanding when the pending write began.
    uint32_t txOutstandingAtWrite = 0;

    // The request that receives frames, and where its next record goes.
    std::shared_ptr<Request> readRequest;  // only while a blocking read is pending
    Request* rxRequest = nullptr;  // the read or take under way
    size_t rxLength = 0;
    size_t rxRecordSize = 0;
    size_t rxWritePos = 0;
    uint32_t rxState = RX_STATE_IDLE;

    // 29-bit acceptance code as last given by an enable, and the 29-bit mask.
    uint32_t code29 = 0;
    uint32_t mask29 = 0xFFFFFFFF;

    OsifEvent closeEvent{true};
};

}  // namespace phantbus
