/*
 * Opens, configures and closes one CAN or LIN net through a receive handle and a transmit handle.
 * OpenNet runs fixed steps: check the request, open the handles and enable their events, check the
 * outcome, set the bit rate, then choose timestamps and record format. Results live in state_,
 * where a failed open is noted by clearing rxOpen or txOpen for a later step to act on. On failure
 * CloseNet brings handles and flags back to closed; the destructor and StopReception use it too.
 * Failure messages go to a dialog or, for remote requests, to the sink's remote error.
 */
#include "net/net_session.h"

#include "net/bitrate_box.h"

#include "processing/bitrate_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace net {
namespace {

constexpr std::uint32_t kRxMode = VYLAN_MODE_MARK_INTERACTION;
constexpr std::uint32_t kRxFdMode = VYLAN_MODE_FD | VYLAN_MODE_MARK_INTERACTION;
constexpr std::int32_t kRxQueue = 10000;
constexpr std::int32_t kTxTimeout = 200;
constexpr std::int32_t kTxRxTimeout = 1;
constexpr std::size_t kBoardNameLimit = 13;
constexpr double kRateTolerancePercent = 0.5;
// The one older board family that needs register values for 800 and 83.3 kbit/s.
constexpr const char* kRegisterRateBoard = "331";
constexpr std::uint32_t kRegister800 = 0x80000016;
constexpr std::uint32_t kRegister83 = 0x8000852B;
constexpr VYLAN_RESULT kNoDefault = 0xFFFFFFFF;

const char* const kOpenFailure =
    "Lumora cannot open the CAN net!\n\nCheck the following issues:\n\n- CAN driver started? -> Start or restart the "
    "CAN driver.\n- Net number(s) correct and valid? -> Check the entered net number and/or driver installations.\n- "
    "Removeable CAN hardware currently unplugged ?";
const char* const kNoDefaultBitrate =
    "Lumora cannot start:\n\"DEFAULT\" bitrate setting is invalid, because no bitrate was set on - or since driver "
    "start.\nSelect a specific bitrate from the list or try again after waiting for another application to set a "
    "bitrate.";

// The top byte is masked off, so a word with flags there still counts as auto.
bool isAuto(std::uint32_t word)
{
    return (word & 0xFFFFFF) == VYLAN_BAUD_AUTO;
}

}  // namespace

// What one OpenNet run carries between its steps.
struct NetSession::OpenRun {
    NetOpenRequest request;
    bool remote = false;
    bool fdWanted = false;
    // This flag and the next choose the failure text in setChosenBitrate; setExtendedBitrate sets
    // them when the driver refuses the rate.
    bool missingFdSupport = false;
    bool customModeUnsupported = false;
    bool reported = false;  // a failure already told
};

NetSession::NetSession(const NetEntryPoints& vylan, MessageSink& sink, IdEnableTables& idTables,
                       CAcceptanceFilter& filter)
    : vylan_(vylan), sink_(sink), idTables_(idTables), filter_(filter)
{ }

NetSession::~NetSession()
{
    CloseNet();
}

void NetSession::report(OpenRun& run, const std::string& text, const std::string& remoteText, unsigned flags)
{
    if (run.remote)
        sink_.SetRemoteError(remoteText);
    else
        sink_.Show(text, kCaption, flags);
}

VYLAN_RESULT NetSession::openHandle(std::uint32_t mode, std::int32_t txQueue, std::int32_t rxQueue,
                                    std::int32_t txTimeout, std::int32_t rxTimeout, VYLAN_HANDLE& handle) const
{
    handle = VYLAN_NO_HANDLE;
    if (!vylan_.canOpen)
        return VYLAN_NET_NOT_FOUND;
    return vylan_.canOpen(state_.netNumber, mode, txQueue, rxQueue, txTimeout, rxTimeout, &handle);
}

bool NetSession::OpenNet(const NetOpenRequest& request, bool remote)
{
    OpenRun run{request, remote};
    // A net still open from before is closed, never left behind.
    if (state_.rxOpen || state_.txOpen)
        CloseNet();
    // The state is set to failed before the first check, so an early return leaves netOpenFailed
    // true and sending disabled.
    state_.darModeWord = kDarUnread;
    state_.transmitEnabled = false;
    state_.netOpenFailed = true;
    state_.netNumber = request.net;
    state_.bitrateWord = request.bitrateWord;
    state_.bitrateX = request.bitrateX;
    // Nothing is open yet, so this return needs no CloseNet. A negative net number ends the
    // attempt here without a message.
    if (!acceptsRequest(run) || state_.netNumber < 0)
        return false;

    // Both flags start as true and are cleared by the step that fails to open a handle; the checks
    // below read the outcome from them and not from the return values alone.
    state_.rxOpen = state_.txOpen = true;
    idTables_.ActivateEdited();
    run.fdWanted = vylan_.canReadX && vylan_.canTakeX && !options_.linMode;
    const bool ok = openReceiveHandle(run) && checkOpened(run) && setBitrate(run);
    // Sending stays off while the bit rate is still auto or the controller only listens.
    if (state_.rxOpen || state_.txOpen)
        state_.transmitEnabled = !isAuto(state_.bitrateWord) && !options_.listenOnly;
    if (ok && state_.rxOpen && state_.txOpen)
        takeTimestampsAndFormat();
    // The flags are tested again because takeTimestampsAndFormat may reopen the receive handle and
    // clears rxOpen when that fails.
    state_.netOpenFailed = !(ok && state_.rxOpen && state_.txOpen);
    if (state_.netOpenFailed) {
        state_.ifStatusValid = false;
        CloseNet();
        return false;
    }
    state_.openedNet = state_.netNumber;
    if (options_.linMode && options_.commanderPullUp) {
        std::uint32_t on = 1;
        vylan_.canIoctl(state_.rxHandle, VYLAN_IOCTL_SET_LIN_PULLUP, &on);
    }
    return true;
}

// The bit-rate choice before anything is opened.
bool NetSession::acceptsRequest(OpenRun& run)
{
    if (state_.bitrateWord == kInvalidBitrate) {
        report(run, "Bitrate input is invalid.", "bitrate input invalid", kIconInformation);
        return false;
    }
    if (run.request.bitrateSelection == kDefaultEntry || run.request.bitrateSelection == kAutoEntry) {
        if (options_.listenOnly) {
            report(run, "You cannot activate \"Controller listen only\" together with bitrate \"DEFAULT\" or \"AUTO\" ",
                   "Controller listen only invalid with DEFAULT or AUTO", kIconError);
            state_.bitrateWord = kInvalidBitrate;
            return false;
        }
        if (options_.darModify) {
            report(run,
                   "You cannot activate \"Disable retransmission (DAR)\" together with bitrate \"DEFAULT\" or "
                   "\"AUTO\" ",
                   "Setting DAR invalid with DEFAULT or AUTO", kIconError);
            state_.bitrateWord = kInvalidBitrate;
            return false;
        }
    }
    return true;
}

// Steps of the receive handle, the events and the transmit handle.
bool NetSession::openReceiveHandle(OpenRun& run)
{
    VYLAN_HANDLE& rx = state_.rxHandle;
    // LIN goes straight to the second form. CAN first tries the wanted mode and falls back to the
    // second form, a plain classic open, when that is refused.
    bool secondForm = options_.linMode;
    state_.rxFdMode = false;
    if (!secondForm) {
        if (openHandle(run.fdWanted ? kRxFdMode : kRxMode, 1, kRxQueue, 0, 0, rx) == VYLAN_SUCCESS) {
            state_.rxFdMode = run.fdWanted;
            QueryInterfaceInfo(state_.netNumber, rx);
            // An FD open can succeed on a board whose status lacks the feature; the handle is then
            // replaced by a classic one and queried anew.
            if (run.fdWanted && !(state_.ifStatus.features & VYLAN_FEATURE_CAN_FD)) {
                vylan_.canClose(rx);
                state_.rxFdMode = false;
                if (openHandle(kRxMode, 1, kRxQueue, 0, 0, rx) != VYLAN_SUCCESS) {
                    state_.rxOpen = state_.txOpen = false;
                    return true;  // reported as an open failure
                }
                QueryInterfaceInfo(state_.netNumber, rx);
            }
        } else {
            secondForm = true;
        }
    }
    // Returns true although the open failed: checkOpened sees the cleared flags and gives the
    // message.
    if (secondForm && !openReceiveSecondForm(run))
        return true;

    enableReceiveEvents();
    // The transmit handle follows the mode the receive handle really got, not the wanted one.
    std::uint32_t txMode = (options_.linMode ? VYLAN_MODE_LIN_TX : 0) | (state_.rxFdMode ? VYLAN_MODE_FD : 0);
    if (openHandle(txMode, 1, 1, kTxTimeout, kTxRxTimeout, state_.txHandle) != VYLAN_SUCCESS) {
        state_.txOpen = false;
        state_.txHandle = VYLAN_NO_HANDLE;
    }
    EnableCustomEvents(options_.customEvents);
    if (state_.txOpen && state_.ifStatusValid) {
        const std::string board = state_.ifStatus.boardid;
        state_.boardIsUsb = board.find("USB") != std::string::npos;
        state_.boardIsEth = board.find("ETH") != std::string::npos;
        state_.boardNeedsRegisterRates = !state_.boardIsUsb && board.find(kRegisterRateBoard) != std::string::npos;
    }
    return true;
}

bool NetSession::openReceiveSecondForm(OpenRun&)
{
    VYLAN_HANDLE& rx = state_.rxHandle;
    if (openHandle(options_.linMode ? VYLAN_MODE_LIN_RX : kRxMode, 1, kRxQueue, 0, 0, rx) != VYLAN_SUCCESS) {
        state_.rxOpen = state_.txOpen = false;
        rx = VYLAN_NO_HANDLE;
        return false;
    }
    QueryInterfaceInfo(state_.netNumber, rx);
    if (!options_.linMode)
        return true;
    // A LIN net needs a board that reports the LIN feature. Otherwise the handle is given back
    // here, and the cleared flags make checkOpened report an open failure.
    if (!(state_.ifInfo.features & VYLAN_INFO_FEATURE_LIN)) {
        vylan_.canClose(rx);
        rx = VYLAN_NO_HANDLE;
        state_.rxOpen = state_.txOpen = false;
        return false;
    }
    // Three characters are overwritten in place without a terminator, so the rest of the name
    // stays: "CAN-USB" becomes "LIN-USB".
    for (char* at = std::strstr(state_.ifInfo.boardid, "CAN"); at; at = std::strstr(at + 3, "CAN"))
        std::copy_n("LIN", 3, at);
    // With the DAR bit gone, takeTimestampsAndFormat does not ask for the DAR mode on LIN.
    state_.ifInfo.features &= ~(VYLAN_INFO_FEATURE_DAR | VYLAN_INFO_FEATURE_FRAME_DAR);
    return true;
}

// The events of the receive handle, also after it was opened again.
void NetSession::enableReceiveEvents()
{
    vylan_.canIdAdd(state_.rxHandle, VYLAN_EV_CAN_ERROR);
    vylan_.canIdAdd(state_.rxHandle, VYLAN_EV_BAUD_CHANGE);
    // The flag may still describe an earlier handle, so it is cleared first; otherwise
    // EnableSingleErrorEvents would see no change and return early.
    state_.singleErrorEventsEnabled = false;
    EnableSingleErrorEvents(options_.singleErrorEvents);
}

bool NetSession::checkOpened(OpenRun& run)
{
    if (!state_.rxOpen || !state_.txOpen) {
        state_.ifStatusValid = false;
        report(run, kOpenFailure, "CAN net open failure", kIconError);
        return false;
    }
    if (options_.listenOnly && !(state_.ifStatus.features & VYLAN_FEATURE_LISTEN_ONLY)) {
        report(run,
               "Lumora cannot start in \"Controller listen only mode\":\nThis CAN net does not support the feature.",
               "controller listen only mode not supported", kIconError);
        return false;
    }
    return true;
}

// The rate is read, not set: what the driver currently uses is stored in state_, including the
// extended record when the word says FD. VYLAN_NO_BAUDRATE means there is no rate to take over, so
// the open fails.
bool NetSession::applyDefaultBitrate(OpenRun& run)
{
    std::uint32_t word = kNoDefault;
    VYLAN_RESULT result = vylan_.canGetBaudrate(state_.txHandle, &word);
    state_.bitrateX = BitrateSettingRecord{};
    if (result == VYLAN_SUCCESS && word == VYLAN_BAUD_FD && vylan_.canGetBaudrateX)
        result = vylan_.canGetBaudrateX(state_.txHandle, &state_.bitrateX);
    state_.bitrateWord = word;
    if (result != VYLAN_SUCCESS) {
        report(run, "Lumora cannot start:\nCannot determine the \"DEFAULT\" bitrate.", "no default bitrate",
               kIconError);
        return false;
    }
    if (word == VYLAN_NO_BAUDRATE) {
        report(run, kNoDefaultBitrate, "bitrate setting invalid", kIconError);
        return false;
    }
    return true;
}

bool NetSession::setBitrate(OpenRun& run)
{
    if (state_.bitrateWord == kDefaultBitrate)
        return applyDefaultBitrate(run);
    if (options_.linMode || !retransmission_.apply)
        return setChosenBitrate(run);
    // apply works on the transmit handle before the rate is set, and its failure ends the open. A
    // message left by a successful apply is held back until the rate has been tried.
    std::string message;
    if (!retransmission_.apply(state_.txHandle, state_.bitrateX, message,
                               state_.ifInfoValid ? &state_.ifInfo : nullptr)) {
        report(run, "Lumora cannot start:\n" + message, message, kIconError);
        run.reported = true;
        if (!run.remote && retransmission_.failed)
            retransmission_.failed();
        return false;
    }
    const bool ok = setChosenBitrate(run);
    if (!message.empty())
        report(run, message, message, 0);
    return ok;
}

bool NetSession::setChosenBitrate(OpenRun& run)
{
    std::uint32_t word = state_.bitrateWord;
    const BitrateSettingRecord& x = state_.bitrateX;
    const bool noRetransmission = x.flags & VYLAN_BITRATE_FLAG_NO_RETRANSMISSION;
    // The extended call is needed for the no-retransmission flag, whatever the word, and for an FD
    // word with the FD flag or explicit timing. Other FD words are reduced to a classic one below
    // where the mode allows it: numeric mode with value 500000 becomes VYLAN_BAUD_NUMERIC |
    // 500000.
    bool extended = noRetransmission || (word == VYLAN_BAUD_FD &&
                                         ((x.flags & VYLAN_BITRATE_FLAG_FD) || x.mode == VYLAN_BITRATE_MODE_TIMING));
    if (!extended && word == VYLAN_BAUD_FD) {
        switch (x.mode) {
        case VYLAN_BITRATE_MODE_INDEX:
            word = x.nominal.value;
            break;
        case VYLAN_BITRATE_MODE_BTR:
            word = VYLAN_BAUD_BTR | x.nominal.value;
            break;
        case VYLAN_BITRATE_MODE_NUMERIC:
            word = VYLAN_BAUD_NUMERIC | x.nominal.value;
            break;
        default:
            extended = true;
            break;
        }
    }
    const bool ok = extended ? setExtendedBitrate(run) : setClassicBitrate(run, word);
    // After a declined question or the notice about an outdated library the user already knows, so
    // no second message follows.
    if (ok || run.reported)
        return ok;
    if (run.remote)
        sink_.SetRemoteError("bitrate or bitrate mode cannot be set");
    else if (isAuto(state_.bitrateWord))
        sink_.Show("Lumora cannot start:\nAuto bitrate not supported on this CAN net.", kCaption, kIconError);
    else if (run.missingFdSupport)
        sink_.Show("Lumora cannot start:\nCAN bitrate cannot be set.\nThe CAN net has no CAN FD support.", kCaption,
                   kIconError);
    else if (run.customModeUnsupported)
        sink_.Show("Lumora cannot start:\nCAN bitrate cannot be set.\nThe custom bitrate mode is not supported.",
                   kCaption, kIconError);
    else
        sink_.Show("Lumora cannot start:\nCAN bitrate cannot be set.", kCaption, kIconError);
    return false;
}

bool NetSession::setClassicBitrate(OpenRun& run, std::uint32_t word)
{
    // Must come before the listen-only bit is added, which would keep the word from matching 14 or
    // 16.
    if (state_.boardNeedsRegisterRates && word == 14)
        word = kRegister800;
    else if (state_.boardNeedsRegisterRates && word == 16)
        word = kRegister83;
    if (options_.listenOnly)
        word |= VYLAN_BAUD_LISTEN_ONLY;
    state_.bitrateWord = word;
    if (vylan_.canSetBaudrate(state_.txHandle, word) != VYLAN_SUCCESS)
        return false;
    return (word & VYLAN_BAUD_BTR) || confirmRateDeviation(run, word);
}

// A rate the controller can only approximate beyond the tolerance is asked about.
bool NetSession::confirmRateDeviation(OpenRun& run, std::uint32_t word)
{
    // The listen-only bit is not part of the rate and would spoil the index lookup. Numeric words
    // hold bit/s, so 500000 becomes 500 kbit/s.
    const std::uint32_t plain = word & ~VYLAN_BAUD_LISTEN_ONLY;
    double requested = 0;
    if (plain & VYLAN_BAUD_NUMERIC)
        requested = (plain & VYLAN_BAUD_MASK) * 0.001;
    else if (!processing::GetIndexBitrateKbit(plain, &requested))
        return true;
    BitrateDetails details{};
    const double actual = vylan_.canIoctl(state_.txHandle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) == VYLAN_SUCCESS
                              ? details.rate * 0.001
                              : 0;
    // A rate unknown on either side cannot be judged, and a remote request gets no dialog, so
    // these cases are accepted without a question.
    if (requested == 0 || actual == 0 || run.remote)
        return true;
    // Asked for 500 and given 498 kbit/s, the error is 0.4 % and passes; asked for 800 and given
    // 833.3, it is about 4.2 % and the user decides.
    const double error = std::fabs(actual - requested) * 100 / requested;
    if (error <= kRateTolerancePercent)
        return true;
    char text[320];
    std::snprintf(text, sizeof text,
                  "The bitrate of %.1f kbit/s is not supported on this hardware.\nThe bitrate was set to the closest "
                  "possible value %.1f kbit/s.\n(error: %.1f %%)\n\nDo you want to continue?",
                  requested, actual, error);
    // Declining is the user's choice, not a failure to tell about.
    run.reported = sink_.Show(text, kCaption, kYesNo | kIconWarning) == kIdNo;
    return !run.reported;
}

bool NetSession::setExtendedBitrate(OpenRun& run)
{
    if (!vylan_.canSetBaudrateX) {
        report(run, "Your VYLAN library \"vylan.dll\" needs to be updated for CAN-FD!", "vylan.dll outdated for CAN-FD",
               kIconInformation);
        run.reported = true;
        return false;
    }
    BitrateSettingRecord& x = state_.bitrateX;
    if (options_.listenOnly) {
        x.flags |= VYLAN_BITRATE_FLAG_LISTEN_ONLY;
        // The FD word is compared for equality further down, so it stays without the bit; the flag
        // in the record carries the choice in that case.
        if (state_.bitrateWord != VYLAN_BAUD_FD)
            state_.bitrateWord |= VYLAN_BAUD_LISTEN_ONLY;
    }
    if (vylan_.canSetBaudrateX(state_.txHandle, &x) != VYLAN_SUCCESS) {
        // An FD rate refused on a handle without FD mode is told as missing FD support, every
        // other refusal as an unsupported custom mode.
        run.missingFdSupport = !state_.rxFdMode && (x.flags & VYLAN_BITRATE_FLAG_FD);
        run.customModeUnsupported = !run.missingFdSupport;
        return false;
    }
    // For a classic rate given as timing values the FD word was only a marker, so it is replaced
    // by the word the driver reports after the setting.
    if (state_.bitrateWord == VYLAN_BAUD_FD && !(x.flags & VYLAN_BITRATE_FLAG_FD) &&
        x.mode == VYLAN_BITRATE_MODE_TIMING)
        vylan_.canGetBaudrate(state_.txHandle, &state_.bitrateWord);
    return true;
}

void NetSession::takeTimestampsAndFormat()
{
    // OpenNet resets the word to kDarUnread, so it is read here unless an earlier step of the same
    // open has already filled it in.
    if ((state_.ifInfo.features & VYLAN_INFO_FEATURE_DAR) && state_.darModeWord == kDarUnread)
        vylan_.canIoctl(state_.txHandle, VYLAN_IOCTL_GET_DAR_MODE, &state_.darModeWord);
    std::uint64_t frequency = 0;
    state_.hwTimestampsAvailable =
        (state_.ifStatus.features & VYLAN_FEATURE_TIMESTAMP) &&
        vylan_.canIoctl(state_.rxHandle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency) == VYLAN_SUCCESS && frequency != 0;
    state_.timestampFrequency = state_.hwTimestampsAvailable ? frequency : 0;
    // A 10 MHz clock gives 10 ticks per microsecond. Without hardware timestamps the result is 0,
    // so it cannot serve as a divisor then.
    state_.ticksPerMicrosecond = double(state_.timestampFrequency) * 1e-6;
    state_.highResolutionTimestamps = state_.timestampFrequency > 1000000;
    state_.hwTimestampsInUse = state_.hwTimestampsAvailable && options_.hardwareTimestamps && vylan_.canTakeT &&
                               vylan_.canReadT && vylan_.canSendT;

    // FD records are chosen only together with hardware timestamps. Without these the classic
    // record is used, and an FD receive handle has to be exchanged for a classic one at the end.
    if (state_.hwTimestampsInUse && state_.rxFdMode) {
        state_.recordFormat = RecordFormat::Fd;
        state_.recordSize = sizeof(CMSG_X);
        state_.fdRecordsInUse = true;
        return;
    }
    state_.fdRecordsInUse = false;
    if (state_.hwTimestampsInUse) {
        state_.recordFormat = RecordFormat::Timestamped;
        state_.recordSize = sizeof(CMSG_T);
        return;
    }
    state_.recordFormat = RecordFormat::Classic;
    state_.recordSize = sizeof(CMSG);
    if (!state_.rxFdMode)
        return;
    // The handle that is kept gets the events the first one had.
    vylan_.canClose(state_.rxHandle);
    state_.rxFdMode = false;
    if (openHandle(kRxMode, 1, kRxQueue, 0, 0, state_.rxHandle) != VYLAN_SUCCESS) {
        state_.rxOpen = false;
        state_.rxHandle = VYLAN_NO_HANDLE;
        return;
    }
    enableReceiveEvents();
    // EnableCustomEvents would return early here, because its flag is still set from the first
    // handle. The transmit handle was not exchanged and needs nothing.
    if (state_.customEventsEnabled)
        setCustomEvents(state_.rxHandle, true);
}

// Can run more than once, since handles are compared with VYLAN_NO_HANDLE and reset to it. The
// filter is detached and the calls that need a handle are made before the handles are closed.
void NetSession::CloseNet()
{
    state_.transmitEnabled = false;
    filter_.Detach();
    if (state_.rxOpen && state_.rxHandle != VYLAN_NO_HANDLE)
        vylan_.canIdDelete(state_.rxHandle, VYLAN_EV_CAN_ERROR);
    if (options_.linMode && options_.commanderPullUp && state_.txOpen && state_.txHandle != VYLAN_NO_HANDLE) {
        std::uint32_t off = 0;
        vylan_.canIoctl(state_.txHandle, VYLAN_IOCTL_SET_LIN_PULLUP, &off);
    }
    for (VYLAN_HANDLE* handle : {&state_.rxHandle, &state_.txHandle}) {
        if (*handle != VYLAN_NO_HANDLE && vylan_.canClose)
            vylan_.canClose(*handle);
        *handle = VYLAN_NO_HANDLE;
    }
    state_.rxOpen = state_.txOpen = false;
    state_.singleErrorEventsEnabled = state_.customEventsEnabled = false;
    state_.netOpenFailed = true;
}

// Closes the receive handle before waiting, while the transmit handle stays open until the thread
// has ended or was abandoned. With rxOpen and rxHandle reset, CloseNet does not touch the closed
// handle again. The result is false only when the thread outlasted the limit; a null or absent
// thread counts as ended.
bool NetSession::StopReception(ReceiveThreadControl* thread, std::chrono::milliseconds limit)
{
    if (state_.rxOpen) {
        filter_.Detach();
        vylan_.canClose(state_.rxHandle);
        state_.rxHandle = VYLAN_NO_HANDLE;
        state_.rxOpen = false;
    }
    bool ended = true;
    if (thread && thread->Exists() && !thread->WaitForEnd(limit)) {
        ended = false;
        sink_.Show("Error stopping thread \nExit all CAN applications and restart CAN driver.", kCaption, kOk);
        thread->Abandon();
    }
    CloseNet();
    return ended;
}

// With VYLAN_NO_HANDLE a temporary handle is opened for the query and closed at the end. The
// result tells only about the open and status calls; a failed info query shows in ifInfoValid
// alone, and ifInfo is then filled from the status.
VYLAN_RESULT NetSession::QueryInterfaceInfo(std::int32_t net, VYLAN_HANDLE handle)
{
    state_.ifStatus = CAN_IF_STATUS{};
    state_.ifInfo = CAN_IF_INFO{};
    state_.ifStatusValid = state_.ifInfoValid = false;
    VYLAN_HANDLE temporary = VYLAN_NO_HANDLE;
    if (handle == VYLAN_NO_HANDLE) {
        if (!vylan_.canOpen)
            return VYLAN_NET_NOT_FOUND;
        const VYLAN_RESULT opened = vylan_.canOpen(net, options_.linMode ? VYLAN_MODE_LIN : 0, 1, 1, 0, 0, &temporary);
        if (opened != VYLAN_SUCCESS)
            return opened;
        handle = temporary;
    }
    const VYLAN_RESULT result = vylan_.canStatus(handle, &state_.ifStatus);
    state_.ifStatusValid = result == VYLAN_SUCCESS;
    if (state_.ifStatusValid) {
        state_.ifInfoValid = vylan_.canIoctl(handle, VYLAN_IOCTL_GET_INFO, &state_.ifInfo) == VYLAN_SUCCESS;
        if (!state_.ifInfoValid) {
            state_.ifInfo = CAN_IF_INFO{};
            state_.ifInfo.hardware = state_.ifStatus.hardware;
            state_.ifInfo.firmware = state_.ifStatus.firmware;
            state_.ifInfo.driver = state_.ifStatus.driver;
            state_.ifInfo.dll = state_.ifStatus.dll;
            state_.ifInfo.boardstatus = std::uint16_t(state_.ifStatus.boardstatus);
            state_.ifInfo.features = state_.ifStatus.features;
        }
        // The name is taken from the status whether or not the info query worked. Clearing the
        // field first removes leftovers of a longer name, since at most 13 characters are copied,
        // without a terminator.
        std::memset(state_.ifInfo.boardid, 0, sizeof state_.ifInfo.boardid);
        std::memcpy(state_.ifInfo.boardid, state_.ifStatus.boardid, strnlen(state_.ifStatus.boardid, kBoardNameLimit));
    }
    if (temporary != VYLAN_NO_HANDLE)
        vylan_.canClose(temporary);
    return result;
}

void NetSession::EnableSingleErrorEvents(bool on)
{
    // The flag records what was last requested on the handle, so a repeated request makes no
    // driver call. Without an open handle the request is dropped; the next open goes by options_
    // instead.
    if (!state_.rxOpen || state_.rxHandle == VYLAN_NO_HANDLE || on == state_.singleErrorEventsEnabled)
        return;
    if (on)
        vylan_.canIdAdd(state_.rxHandle, VYLAN_EV_CAN_ERROR_EXT);
    else
        vylan_.canIdDelete(state_.rxHandle, VYLAN_EV_CAN_ERROR_EXT);
    state_.singleErrorEventsEnabled = on;
}

void NetSession::setCustomEvents(VYLAN_HANDLE handle, bool on) const
{
    for (std::int32_t id = VYLAN_EV_CUSTOM_FIRST; id <= VYLAN_EV_CUSTOM_LAST; ++id) {
        if (on)
            vylan_.canIdAdd(handle, id);
        else
            vylan_.canIdDelete(handle, id);
    }
}

void NetSession::EnableCustomEvents(bool on)
{
    if (!state_.rxOpen || state_.rxHandle == VYLAN_NO_HANDLE || on == state_.customEventsEnabled)
        return;
    setCustomEvents(state_.rxHandle, on);
    if (state_.txOpen && state_.txHandle != VYLAN_NO_HANDLE)
        setCustomEvents(state_.txHandle, on);
    state_.customEventsEnabled = on;
}

}  // namespace net
