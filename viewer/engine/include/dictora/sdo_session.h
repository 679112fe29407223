#pragma once

#include "obexa/obexa.h"

#include <cstdint>

// Every object access of the viewer goes through one cached CAL handle for
// the current net and node, kept for one user action: the callers close it
// when the action ends.
namespace dictora {

constexpr int32_t kDefaultTxBase = 0x600;  // requests go to tx base + node
constexpr int32_t kDefaultRxBase = 0x580;  // answers come on rx base + node
constexpr int32_t kSdoBufferSize = 1024;  // the viewer's transfer buffers
constexpr int32_t kSdoTimeoutMs = 2000;
constexpr int32_t kNoSession = -1;  // MCAL_SYS_ERROR: the handle cannot be opened

class SdoSession {
public:
    SdoSession(int32_t txBase = kDefaultTxBase, int32_t rxBase = kDefaultRxBase) : txBase_(txBase), rxBase_(rxBase) { }
    ~SdoSession() { SdoSessionClose(); }
    SdoSession(const SdoSession&) = delete;
    SdoSession& operator=(const SdoSession&) = delete;

    int32_t txBase() const { return txBase_; }
    int32_t rxBase() const { return rxBase_; }
    void setBases(int32_t txBase, int32_t rxBase);

    // The cached handle when it is open for net and node; otherwise the
    // cached one is closed and a new one opened. Null when that fails.
    CanCalHandle handleFor(int32_t net, int32_t node);
    void SdoSessionClose();
    bool isOpen() const { return handle_ != nullptr; }

    // The library's result; abortCode is 0 unless the server aborted.
    // length is in/out as in canCalClientUpload.
    CanCalResult SdoUpload(int32_t net, int32_t node, uint32_t index, uint32_t sub, uint8_t* buffer, int32_t* length,
                           uint32_t* abortCode);
    CanCalResult SdoDownload(int32_t net, int32_t node, uint32_t index, uint32_t sub, const uint8_t* data,
                             int32_t length, uint32_t* abortCode);

private:
    int32_t txBase_;
    int32_t rxBase_;
    CanCalHandle handle_ = nullptr;
    uint16_t net_ = 0xFFFF;
    uint16_t node_ = 0xFFFF;
};

// NMT commands of the main dialog's buttons.
enum NmtCommand : uint8_t {
    kNmtStart = 0x01,
    kNmtStop = 0x02,
    kNmtPreoperational = 0x80,
    kNmtReset = 0x81,
    kNmtResetCommunication = 0x82,
};

// Sends {command, node} on identifier 0 through a handle of its own; node
// 0 addresses all nodes. Failures are not reported.
void SendNmtCommand(int32_t net, uint8_t node, uint8_t command);

}  // namespace dictora
