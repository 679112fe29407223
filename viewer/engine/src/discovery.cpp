// Node discovery: every node of the net is asked for its device type at
// once through a VYLAN handle of its own, and the nodes that answer are
// listed with their device names read over SDO.

#include "dictora/viewer_engine.h"

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace dictora {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kTxTimeoutMs = 5000;
constexpr int32_t kRxTimeoutMs = 500;
constexpr int kDeviceTypeIndex = 0x1000;
constexpr int kDeviceNameIndex = 0x1008;

// SDO initiate upload of 0x1000 subindex 0.
constexpr uint8_t kDeviceTypeRequest[8] = {0x40, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};

// Only the answer to the request counts: an initiate-upload response for
// 0x1000 subindex 0. Anything else on an answer identifier (a node's other
// traffic, an abort, another device's frames) is no node.
bool isDeviceTypeAnswer(const CMSG& frame)
{
    // The top three bits of the first byte hold the kind of answer: 0x43 masked with 0xE0 gives
    // 0x40 and passes, while an abort, 0x80, stays 0x80 and fails. The index follows with its low
    // byte first, so 0x1000 arrives as 00 10.
    return (frame.len & VYLAN_LEN_DLC_MASK) == 8 && !(frame.len & VYLAN_LEN_RTR) && (frame.data[0] & 0xE0) == 0x40 &&
           frame.data[1] == (kDeviceTypeIndex & 0xFF) && frame.data[2] == (kDeviceTypeIndex >> 8) && frame.data[3] == 0;
}

// The low byte comes first: 91 01 0F 00 gives 0x000F0191, whose low 16 bits, 0x0191, appear in the
// node's row as profile 401.
uint32_t deviceTypeOf(const CMSG& frame)
{
    return uint32_t(frame.data[4]) | uint32_t(frame.data[5]) << 8 | uint32_t(frame.data[6]) << 16 |
           uint32_t(frame.data[7]) << 24;
}

QString deviceName(const uint8_t* data, int32_t length)
{
    const auto* text = reinterpret_cast<const char*>(data);
    // The name need not end in a zero byte, so the search stops at the reported length, held
    // between 0 and the buffer size.
    return QString::fromLatin1(text, int(strnlen(text, size_t(std::clamp(length, 0, kSdoBufferSize)))));
}

}  // namespace

// The answers of all nodes collect on one handle while the requests go out, and are then taken
// from it one at a time to fill the rows. The ways out after a successful canOpen have to close
// both this handle and the SDO session that reads the names.
std::vector<Message> ViewerEngine::FindModules()
{
    std::vector<Message> messages;
    list_.clear();
    list_.setAllDisplayTypes(kNoRow);
    scanShown_ = false;
    // ShowBitrate clears both flags when the net cannot be opened, so probed is tested first to
    // name the real cause.
    if (!bitrate_.probed) {
        showOnlyRow(QStringLiteral("Invalid net."));
        return messages;
    }
    if (!bitrate_.known) {
        showOnlyRow(QStringLiteral("CAN bitrate not set."));
        return messages;
    }
    const int32_t count = find255_ ? 255 : 127;
    const int32_t txBase = session_.txBase();
    const int32_t rxBase = session_.rxBase();
    bool overlap = false;

    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net_, 0, 1, count, kTxTimeoutMs, kRxTimeoutMs, &handle) == VYLAN_SUCCESS) {
        // The answer identifiers must be on the handle before the first request is sent, or a
        // quick node's answer would be missed.
        for (int32_t node = 1; node <= count; ++node) {
            if (canIdAdd(handle, rxBase + node) != VYLAN_SUCCESS) {
                std::this_thread::sleep_for(1ms);
            }
        }
        const int kbit = ProbeBitrateKbit(handle);
        bool busDown = false;
        for (int32_t node = 1; node <= count && !busDown; ++node) {
            const int32_t requestId = txBase + node;
            // A request must not go out on an identifier on which answers are expected. With
            // txBase 0x600, rxBase 0x580 and 255 nodes, answers cover 0x581 to 0x67F, so nodes 1
            // to 127 are skipped and the requests begin with node 128 at 0x680.
            if (requestId >= rxBase + 1 && requestId <= rxBase + count) {
                overlap = true;
                continue;
            }
            CMSG request{};
            request.id = requestId;
            request.len = 8;
            std::memcpy(request.data, kDeviceTypeRequest, sizeof request.data);
            int32_t one = 1;
            if (canWrite(handle, &request, &one, nullptr) != VYLAN_SUCCESS) {
                busDown = true;
            } else if (kbit > 100) {
                std::this_thread::sleep_for(2ms);
            }
        }
        if (busDown) {
            showOnlyRow(QStringLiteral("CAN bus is down."));
            canClose(handle);
            session_.SdoSessionClose();
            return messages;
        }
        std::this_thread::sleep_for(300ms);

        std::set<int32_t> found;
        for (;;) {
            CMSG answer{};
            int32_t one = 1;
            // This is the loop's only way out: it runs until a read fails or brings no frame.
            if (canRead(handle, &answer, &one, nullptr) != VYLAN_SUCCESS || one != 1) {
                break;
            }
            const int32_t node = answer.id - rxBase;
            // The insert stands last, so that a rejected frame never marks a node as found. It
            // fails for a node already listed, which keeps one row per node.
            if (!isDeviceTypeAnswer(answer) || node < 1 || node > count || !found.insert(node).second) {
                continue;
            }
            const uint32_t deviceType = deviceTypeOf(answer);
            const int row = list_.addRow(QStringLiteral("Mod"));
            list_.setText(row, kColSize, QString::asprintf("%d", int(node)));
            list_.setText(row, kColHex, QString::asprintf("%08X", deviceType));
            list_.setText(row, kColLongUnsigned, QStringLiteral("Profile"));
            list_.setText(row, kColLongSigned, QString::asprintf("%d", int(deviceType & 0xFFFF)));
            // The name is answered on this same identifier, so it is taken off the handle before
            // the upload; otherwise those frames would queue up among the device type answers.
            canIdDelete(handle, answer.id);
            uint8_t name[kSdoBufferSize] = {};
            int32_t length = kSdoBufferSize;
            uint32_t abortCode = 0;
            // A node whose name cannot be read keeps its row, without a text.
            if (session_.SdoUpload(net_, node, kDeviceNameIndex, 0, name, &length, &abortCode) == MCAL_OK) {
                list_.setText(row, kColText, deviceName(name, length));
            }
            std::this_thread::sleep_for(5ms);
        }
        if (found.empty()) {
            showOnlyRow(QStringLiteral("no modules found."));
            // When identifiers overlap, the warning at the end already explains the empty result.
            if (!overlap) {
                messages.push_back({QStringLiteral("No modules found."), kIconInformation});
            }
        }
        canClose(handle);
    }
    session_.SdoSessionClose();
    if (overlap) {
        messages.push_back(
            {QStringLiteral("SDO Ids specified with command line options /Rx, /Tx or /xfind overlap."), kIconWarning});
    }
    return messages;
}

}  // namespace dictora
