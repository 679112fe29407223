#pragma once

#include "net/acceptance_filter.h"
#include "net/entry_points.h"
#include "net/id_enables.h"
#include "net/message_sink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Opening and closing the monitor's CAN net: a receive handle with a large
// queue, read only by the receive thread, and a transmit handle for
// everything else. Opening decides the record format of the whole receive
// road. No widget is involved; every message goes through the sink.
namespace net {

inline constexpr std::int32_t kDarUnread = -16;

enum class RecordFormat : std::int32_t { Classic = 0, Timestamped = 1, Fd = 2 };

// What the main window hands over for one open.
struct NetOpenRequest {
    std::int32_t net = 0;
    std::uint32_t bitrateWord = 0xFFFFFFFF;
    BitrateSettingRecord bitrateX{};
    int bitrateSelection = -1;  // position in the Bitrate box, -1 for typed text
};

struct NetSessionOptions {
    bool linMode = false;
    bool listenOnly = false;
    bool darModify = false;  // the retransmission options change the controller
    bool singleErrorEvents = false;
    bool customEvents = false;
    bool hardwareTimestamps = true;  // the setting "HardwareTimestamp"
    bool commanderPullUp = false;  // LIN
};

// The open-net state other parts of the monitor read.
struct OpenNetState {
    std::int32_t netNumber = 0;
    VYLAN_HANDLE rxHandle = VYLAN_NO_HANDLE;
    VYLAN_HANDLE txHandle = VYLAN_NO_HANDLE;
    bool rxOpen = false;
    bool txOpen = false;
    bool netOpenFailed = true;
    std::int32_t openedNet = -1;
    CAN_IF_STATUS ifStatus{};
    bool ifStatusValid = false;
    CAN_IF_INFO ifInfo{};
    bool ifInfoValid = false;
    bool boardIsUsb = false;
    bool boardIsEth = false;
    bool boardNeedsRegisterRates = false;
    bool rxFdMode = false;  // the receive handle is open with CAN FD records
    RecordFormat recordFormat = RecordFormat::Classic;
    std::int32_t recordSize = 16;
    bool hwTimestampsAvailable = false;
    bool hwTimestampsInUse = false;
    bool fdRecordsInUse = false;
    std::uint64_t timestampFrequency = 0;
    double ticksPerMicrosecond = 0;
    bool highResolutionTimestamps = false;
    std::uint32_t bitrateWord = 0xFFFFFFFF;
    BitrateSettingRecord bitrateX{};
    std::int32_t darModeWord = kDarUnread;
    bool singleErrorEventsEnabled = false;
    bool customEventsEnabled = false;
    bool transmitEnabled = false;
};

// The controller's retransmission options, which the session applies to the
// transmit handle before it sets a chosen bit rate (not for DEFAULT, not in
// LIN mode).
struct RetransmissionSetup {
    // May set the record's global retransmission flag; false fails the
    // open. The message, when not empty, is shown in either case.
    std::function<bool(VYLAN_HANDLE txHandle, BitrateSettingRecord& record, std::string& message,
                       const CAN_IF_INFO* info)>
        apply;
    // After a set-up that failed the open outside remote control.
    std::function<void()> failed;
};

// The receive thread as the session stops it.
class ReceiveThreadControl {
public:
    virtual ~ReceiveThreadControl() = default;
    virtual bool Exists() const = 0;
    // Waits for the thread's end; false when it still runs after the limit.
    virtual bool WaitForEnd(std::chrono::milliseconds limit) = 0;
    // Forgets a thread that did not end; what it uses must then stay alive.
    virtual void Abandon() = 0;
};

class NetSession {
public:
    NetSession(const NetEntryPoints& vylan, MessageSink& sink, IdEnableTables& idTables, CAcceptanceFilter& filter);
    ~NetSession();

    NetSessionOptions& Options() { return options_; }
    void SetRetransmissionSetup(RetransmissionSetup setup) { retransmission_ = std::move(setup); }
    const OpenNetState& State() const { return state_; }

    // Opens both handles and sets the net up; on any failure everything it
    // opened is closed again and false returned. remote: messages go to
    // the remote error text instead of boxes.
    bool OpenNet(const NetOpenRequest& request, bool remote);
    void CloseNet();
    // Ends the receive thread (closing the receive handle ends its read)
    // and closes the net. False when the thread did not end within the
    // limit: it was abandoned, and nothing it touches may be freed.
    bool StopReception(ReceiveThreadControl* thread, std::chrono::milliseconds limit);

    // Fills ifStatus and ifInfo of the net; VYLAN_NO_HANDLE opens a
    // temporary handle. Returns the result of that open when it fails.
    VYLAN_RESULT QueryInterfaceInfo(std::int32_t net, VYLAN_HANDLE handle);
    void EnableSingleErrorEvents(bool on);
    void EnableCustomEvents(bool on);
    // The rate the driver reports may change during the run; sending
    // follows whether that rate allows it.
    void AllowSending(bool allowed) { state_.transmitEnabled = allowed && state_.txOpen; }

private:
    struct OpenRun;
    bool acceptsRequest(OpenRun& run);
    bool openReceiveHandle(OpenRun& run);
    bool openReceiveSecondForm(OpenRun& run);
    void enableReceiveEvents();
    bool checkOpened(OpenRun& run);
    bool applyDefaultBitrate(OpenRun& run);
    bool setBitrate(OpenRun& run);
    bool setChosenBitrate(OpenRun& run);
    bool setClassicBitrate(OpenRun& run, std::uint32_t word);
    bool setExtendedBitrate(OpenRun& run);
    bool confirmRateDeviation(OpenRun& run, std::uint32_t word);
    void takeTimestampsAndFormat();
    void report(OpenRun& run, const std::string& text, const std::string& remoteText, unsigned flags);
    VYLAN_RESULT openHandle(std::uint32_t mode, std::int32_t txQueue, std::int32_t rxQueue, std::int32_t txTimeout,
                            std::int32_t rxTimeout, VYLAN_HANDLE& handle) const;
    void setCustomEvents(VYLAN_HANDLE handle, bool on) const;

    const NetEntryPoints& vylan_;
    MessageSink& sink_;
    IdEnableTables& idTables_;
    CAcceptanceFilter& filter_;
    NetSessionOptions options_;
    RetransmissionSetup retransmission_;
    OpenNetState state_;
};

}  // namespace net
