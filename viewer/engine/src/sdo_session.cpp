/*
 * Keeps one client handle open for SDO transfers and reuses it while calls address the same net
 * and node. Uploads and downloads both go through handleFor, which closes the old handle and opens
 * another when the target changes. The identifiers are fixed at opening, so new bases force a
 * close as well. SendNmtCommand opens and closes a handle of its own and touches none of this
 * state.
 */
#include "dictora/sdo_session.h"

namespace dictora {
namespace {

constexpr int32_t kNmtId = 0;
constexpr int32_t kNmtTimeoutMs = 1000;

}  // namespace

void SdoSession::setBases(int32_t txBase, int32_t rxBase)
{
    SdoSessionClose();
    net_ = node_ = 0xFFFF;
    txBase_ = txBase;
    rxBase_ = rxBase;
}

CanCalHandle SdoSession::handleFor(int32_t net, int32_t node)
{
    const auto net16 = static_cast<uint16_t>(net);
    const auto node16 = static_cast<uint16_t>(node);
    // The handle has to be tested too: node -1 is cut to 0xFFFF, the same value that marks an
    // unused target.
    if (handle_ != nullptr && net16 == net_ && node16 == node_) {
        return handle_;
    }
    SdoSessionClose();
    // Each identifier is base plus node: with bases 1536 and 1408, node 5 sends on 1541 and
    // receives on 1413.
    handle_ = canCalOpen(net16, node16 + txBase_, node16 + rxBase_, 0, kSdoTimeoutMs, kSdoTimeoutMs);
    if (handle_ == nullptr) {
        net_ = node_ = 0xFFFF;
        return nullptr;
    }
    net_ = net16;
    node_ = node16;
    return handle_;
}

// May be called repeatedly. Net and node keep their values, but the null handle makes the next
// transfer open again.
void SdoSession::SdoSessionClose()
{
    if (handle_ != nullptr) {
        canCalClose(handle_);
        handle_ = nullptr;
    }
}

CanCalResult SdoSession::SdoUpload(int32_t net, int32_t node, uint32_t index, uint32_t sub, uint8_t* buffer,
                                   int32_t* length, uint32_t* abortCode)
{
    *abortCode = 0;
    CanCalHandle h = handleFor(net, node);
    if (h == nullptr) {
        return kNoSession;
    }
    // Index and subindex share one word: 0x2003 with subindex 1 becomes 0x00012003.
    const CanCalResult result = canCalClientUpload(h, (index & 0xFFFF) | (sub & 0xFF) << 16, buffer, length);
    if (result != MCAL_OK) {
        // Leaves the code at 0 unless the held answer is an abort frame.
        canCalGetAbortCode(h, abortCode);
    }
    return result;
}

CanCalResult SdoSession::SdoDownload(int32_t net, int32_t node, uint32_t index, uint32_t sub, const uint8_t* data,
                                     int32_t length, uint32_t* abortCode)
{
    *abortCode = 0;
    CanCalHandle h = handleFor(net, node);
    if (h == nullptr) {
        return kNoSession;
    }
    const CanCalResult result = canCalClientDownload(h, (index & 0xFFFF) | (sub & 0xFF) << 16, data, length);
    if (result != MCAL_OK) {
        canCalGetAbortCode(h, abortCode);
    }
    return result;
}

void SendNmtCommand(int32_t net, uint8_t node, uint8_t command)
{
    CanCalHandle h = canCalOpen(net, kNmtId, kNmtId, 0, kNmtTimeoutMs, kNmtTimeoutMs);
    if (h == nullptr) {
        return;
    }
    // The command comes before the node; node 0 addresses all nodes.
    const uint8_t frame[2] = {command, node};
    canCalWrite(h, frame, 2);
    canCalClose(h);
}

}  // namespace dictora
