// The VYLAN entry points. On nets served by the driver host each call is one
// I/O-control request on the handle's file; a net that a plug-in serves goes
// to its handle's operation table instead.

#include "vylan/error_names.h"
#include "frame_layout.h"
#include "handles.h"
#include "ioctl_map.h"
#include "plugin_routing.h"
#include "result_map.h"
#include "status_record.h"

#include "vylan/orvekcan_ioctl.h"
#include "vylan/vylan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace orvekcan;
using namespace vylan;
using wdf::wire::Kind;

namespace {

// Built on the first call, so an entry point used while other statics are still being constructed
// finds a ready table; C++ runs that construction once even when several threads arrive together.
HandleTable& handles()
{
    static HandleTable table;
    return table;
}

// What control hands back: the translated result, plus the host's byte count, which only transfer
// reads, to work out how many records were done.
struct Outcome {
    VYLAN_RESULT result;
    size_t information;
};

// Goes from false to true at the first successful plug-in open and never back, so a process that
// uses only host nets pays one atomic load per call instead of an extra table lookup.
std::atomic<bool> pluginHandleOpened{false};

// The plug-in handle behind a handle number; until a plug-in handle was
// opened, host handles are not looked up a second time.
std::shared_ptr<PluginHandle> pluginOf(VYLAN_HANDLE number)
{
    if (!pluginHandleOpened.load(std::memory_order_acquire))
        return nullptr;
    // Null both for a host handle and for an unknown number. Callers then take the host path,
    // whose own lookup answers VYLAN_INVALID_HANDLE for the unknown one. The returned pointer
    // shares ownership, so the plug-in handle outlives a canClose from another thread during the
    // call.
    const auto handle = handles().find(number);
    return handle ? handle->plugin : nullptr;
}

// The host answers every request at once but reads and writes, which wait as
// long as the handle's time-out says. Past that, and this margin, the host is
// taken to be hung.
constexpr auto kAnswerMargin = std::chrono::seconds(10);

// Picks the time at which a request is given up. Only reads and writes depend on the handle's
// stored timeouts; take and send requests fall under the default, as they do not wait. With an
// rxTimeout of 500, a read gets 500 ms plus the 10 s margin, so 10.5 s from now.
HostLink::Clock::time_point deadlineFor(const OpenHandle& handle, uint32_t code)
{
    int32_t waits = 0;
    switch (code) {
    case IOCTL_ORVEKCAN_READ:
    case IOCTL_ORVEKCAN_READ_T:
    case IOCTL_ORVEKCAN_READ_X:
        waits = handle.rxTimeout;
        break;
    case IOCTL_ORVEKCAN_WRITE:
    case IOCTL_ORVEKCAN_WRITE_T:
    case IOCTL_ORVEKCAN_WRITE_X:
        waits = handle.txTimeout;
        break;
    default:
        return HostLink::Clock::now() + kAnswerMargin;
    }
    // Zero and negative timeouts set no limit here, so such a read or write lasts until the host
    // answers or the link's call ends for another reason.
    if (waits <= 0)
        return HostLink::kNoDeadline;
    return HostLink::Clock::now() + std::chrono::milliseconds(waits) + kAnswerMargin;
}

// The one path by which device-control requests reach the host. It blocks until the answer or the
// deadline, and reports the status as a VYLAN result together with the byte count.
Outcome control(const OpenHandle& handle, uint32_t code, const void* input, size_t inputLength, void* output,
                size_t outputLength)
{
    // The host would end the connection over it, and every handle with it.
    if (inputLength > wdf::wire::kMaxPayload || outputLength > wdf::wire::kMaxPayload)
        return {VYLAN_INVALID_PARAMETER, 0};
    const auto done = handle.link->call(Kind::DeviceControl, handle.fileId, code, input, inputLength, output,
                                        outputLength, deadlineFor(handle, code));
    // The closing flag is read after the call has returned, so a request that was blocked when
    // canClose began is translated with the flag already set.
    return {resultFromStatus(done.status, handle.closing), done.information};
}

// A request with a fixed record (or none) on an open handle.
VYLAN_RESULT controlOn(VYLAN_HANDLE number, uint32_t code, const void* input, size_t inputLength, void* output,
                       size_t outputLength)
{
    // The shared pointer keeps the open handle alive for the whole request, even if another thread
    // removes the number from the table meanwhile.
    const auto handle = handles().find(number);
    if (!handle)
        return VYLAN_INVALID_HANDLE;
    return control(*handle, code, input, inputLength, output, outputLength).result;
}

// Frame transfers: `len` records offered, records done written back.
template <typename Record>
VYLAN_RESULT transfer(VYLAN_HANDLE number, uint32_t code, const Record* input, Record* output, int32_t* len)
{
    // Null buffers are accepted when no records are offered. On this return *len keeps the
    // caller's value, whereas every later failure sets it to 0.
    if (!len || (*len > 0 && !input && !output))
        return VYLAN_INVALID_PARAMETER;
    const auto handle = handles().find(number);
    if (!handle) {
        *len = 0;
        return VYLAN_INVALID_HANDLE;
    }
    // A negative count is treated as 0, so the request still goes out, with an empty buffer.
    // Widening to size_t comes before the multiplication, which keeps a large count from
    // overflowing 32 bits before control checks the length.
    const size_t bytes = size_t(std::max(*len, 0)) * sizeof(Record);
    // The non-null pointer decides the direction: input for writes and sends, output for reads and
    // takes. The byte count is then divided by the record size; were a record 16 bytes long, 48
    // bytes would become a *len of 3.
    const auto outcome =
        input ? control(*handle, code, input, bytes, nullptr, 0) : control(*handle, code, nullptr, 0, output, bytes);
    *len = outcome.result == VYLAN_SUCCESS ? int32_t(outcome.information / sizeof(Record)) : 0;
    return outcome.result;
}

// Ends the host's side of the handle. Both callers ignore the result: a failed open reports its
// setup error instead, and canClose has already given up the number.
VYLAN_RESULT closeFile(const OpenHandle& handle)
{
    const auto done = handle.link->call(Kind::Close, handle.fileId, 0, nullptr, 0, nullptr, 0,
                                        HostLink::Clock::now() + kAnswerMargin);
    return resultFromStatus(done.status);
}

// Sends mode, queue sizes and timeouts in that order and stops at the first failure, whose result
// is returned. Both pairs carry the transmit value first.
VYLAN_RESULT setUp(OpenHandle& handle, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize, int32_t txtimeout,
                   int32_t rxtimeout)
{
    const int32_t queues[2] = {txqueuesize, rxqueuesize};
    const int32_t timeouts[2] = {txtimeout, rxtimeout};
    VYLAN_RESULT result = control(handle, IOCTL_ORVEKCAN_SET_MODE, &mode, sizeof mode, nullptr, 0).result;
    if (result == VYLAN_SUCCESS)
        result = control(handle, IOCTL_ORVEKCAN_SET_QUEUE_SIZES, queues, sizeof queues, nullptr, 0).result;
    if (result == VYLAN_SUCCESS)
        result = control(handle, IOCTL_ORVEKCAN_SET_TIMEOUTS, timeouts, sizeof timeouts, nullptr, 0).result;
    // Kept on our side because deadlineFor derives the read and write deadlines from them. They
    // are stored after a failure too, but openOnHost then drops the handle.
    handle.txTimeout = txtimeout;
    handle.rxTimeout = rxtimeout;
    return result;
}

// Enables or disables a run of identifiers given by start and count. Bit 31 of the start word
// selects disabling: start 0x100 with the flag is sent as 0x80000100. The same array receives the
// answer, whose second word becomes the caller's count; after a failed request the count is 0.
VYLAN_RESULT idRegion(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount, uint32_t disable)
{
    if (!idCount)
        return VYLAN_INVALID_PARAMETER;
    int32_t region[2] = {int32_t(uint32_t(idStart) | disable), *idCount};
    const VYLAN_RESULT result =
        controlOn(handle, IOCTL_ORVEKCAN_ID_REGION, region, sizeof region, region, sizeof region);
    *idCount = result == VYLAN_SUCCESS ? region[1] : 0;
    return result;
}

// Sends a run whose first and last identifier are equal. The flag goes into the first word only,
// so deleting 0x123 sends 0x80000123 and 0x123.
VYLAN_RESULT idEnable(VYLAN_HANDLE handle, int32_t id, uint32_t disable)
{
    const int32_t range[2] = {int32_t(uint32_t(id) | disable), id};
    return controlOn(handle, IOCTL_ORVEKCAN_ID_ENABLE, range, sizeof range, nullptr, 0);
}

// Carries out a canIoctl command as its table entry describes: the entry gives the control code,
// the direction of the argument and its size. The caller's buffer must hold at least that size,
// since no length comes with the pointer.
VYLAN_RESULT routedIoctl(VYLAN_HANDLE handle, const IoctlRoute& route, void* argument)
{
    using A = IoctlRoute::Argument;
    // A command that is known but has no control code is reported as not supported, before its
    // argument is looked at.
    if (route.controlCode == 0)
        return VYLAN_NOT_SUPPORTED;
    if (route.argument != A::None && !argument)
        return VYLAN_INVALID_PARAMETER;
    switch (route.argument) {
    case A::None:
        return controlOn(handle, route.controlCode, nullptr, 0, nullptr, 0);
    case A::In:
        return controlOn(handle, route.controlCode, argument, route.size, nullptr, 0);
    case A::Out:
        return controlOn(handle, route.controlCode, nullptr, 0, argument, route.size);
    case A::InOut:
        return controlOn(handle, route.controlCode, argument, route.size, argument, route.size);
    case A::RxTimeout:
    case A::TxTimeout: {
        int32_t value = 0;
        // Copied bytewise because the caller's pointer is untyped and need not be aligned for an
        // int32_t.
        std::memcpy(&value, argument, sizeof value);
        // The request carries both timeouts, transmit first, with -1 in the place of the one not
        // being set: a receive timeout of 500 goes out as -1, 500.
        const int32_t timeouts[2] = {route.argument == A::TxTimeout ? value : -1,
                                     route.argument == A::RxTimeout ? value : -1};
        const auto open = handles().find(handle);
        if (!open)
            return VYLAN_INVALID_HANDLE;
        // The stored timeout follows only once the host has accepted the new one, so that
        // deadlineFor keeps matching what the host waits for.
        const VYLAN_RESULT result = control(*open, route.controlCode, timeouts, sizeof timeouts, nullptr, 0).result;
        if (result == VYLAN_SUCCESS)
            (route.argument == A::TxTimeout ? open->txTimeout : open->rxTimeout) = value;
        return result;
    }
    }
    return VYLAN_INVALID_PARAMETER;
}

// Opens the net through its plug-in and gives the handle a number in the same table that host
// handles use. The filled plugin member is what later sends calls to the operation table; link and
// fileId are not set here.
VYLAN_RESULT openOnPlugin(const PluginRoute& route, int32_t net, uint32_t mode, int32_t txqueuesize,
                          int32_t rxqueuesize, int32_t txtimeout, int32_t rxtimeout, VYLAN_HANDLE* handle)
{
    auto open = std::make_shared<OpenHandle>();
    const VYLAN_RESULT result =
        PluginHandle::open(route, net, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout, open->plugin);
    if (result != VYLAN_SUCCESS)
        return result;
    // Must come before the number is added and handed out; otherwise a call on the new handle
    // could see false in pluginOf and be taken for a host call.
    pluginHandleOpened = true;
    *handle = handles().add(std::move(open));
    return VYLAN_SUCCESS;
}

// Connects to the host serving the net, creates a file there, applies the settings and only then
// publishes the handle, so no other thread can use a half-configured one. Once the pointer is
// known to be good, each failure leaves VYLAN_NO_HANDLE in it.
VYLAN_RESULT openOnHost(int32_t net, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize, int32_t txtimeout,
                        int32_t rxtimeout, VYLAN_HANDLE* handle)
{
    if (!handle)
        return VYLAN_INVALID_PARAMETER;
    *handle = VYLAN_NO_HANDLE;
    if (net < 0 || net > 255)
        return VYLAN_NET_NOT_FOUND;
    auto open = std::make_shared<OpenHandle>();
    HostLink::Result created;
    // A host that died a moment ago may still have taken the connection.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt asks for the link again, since the one that just failed belongs to the dead
        // host. Any status other than host-gone ends the loop, errors included; a third host-gone
        // status is translated and returned below.
        VYLAN_RESULT failure = VYLAN_NET_NOT_FOUND;
        open->link = linkForNet(net, failure);
        if (!open->link)
            return failure;
        created = open->link->call(Kind::Create, 0, 0, nullptr, 0, nullptr, 0, HostLink::Clock::now() + kAnswerMargin);
        if (created.status != kHostGoneStatus)
            break;
    }
    if (created.status != 0)
        return resultFromStatus(created.status);
    // Every later request names the file by this id, so it must be stored before setUp sends its
    // first one.
    open->fileId = created.fileId;
    if (const VYLAN_RESULT result = setUp(*open, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout);
        result != VYLAN_SUCCESS) {
        // The handle has no number yet, so the caller could not close it; without this call the
        // host's file would be left open.
        closeFile(*open);
        return result;
    }
    *handle = handles().add(std::move(open));
    return VYLAN_SUCCESS;
}

}  // namespace

extern "C" {

VYLAN_RESULT canOpen(int32_t net, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize, int32_t txtimeout,
                     int32_t rxtimeout, VYLAN_HANDLE* handle)
{
    // A null handle pointer or a net outside 0 to 255 skips the plug-in lookup and goes to
    // openOnHost, which has the checks and the error results for both.
    if (handle && net >= 0 && net <= 255)
        if (const auto route = findPluginRoute(net)) {
            *handle = VYLAN_NO_HANDLE;
            return openOnPlugin(*route, net, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout, handle);
        }
    return openOnHost(net, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout, handle);
}

// Leaves out the plug-in lookup. A plug-in that called canOpen for a net it claims itself would be
// routed back to its own open entry.
VYLAN_RESULT canOpenDriverHost(int32_t net, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize, int32_t txtimeout,
                               int32_t rxtimeout, VYLAN_HANDLE* handle)
{
    return openOnHost(net, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout, handle);
}

// Another thread's call blocked on the handle ends as its file is cleaned up.
VYLAN_RESULT canClose(VYLAN_HANDLE handle)
{
    // Taking the number out first means later calls with it fail the lookup and a second close
    // gets VYLAN_INVALID_HANDLE, while calls already running still hold their own reference.
    const auto open = handles().remove(handle);
    if (!open)
        return VYLAN_INVALID_HANDLE;
    if (open->plugin)
        return open->plugin->close();
    // Set before the close request, because that request is what ends blocked calls, and they read
    // the flag as they return.
    open->closing = true;
    closeFile(*open);
    return VYLAN_SUCCESS;
}

VYLAN_RESULT canSetBaudrate(VYLAN_HANDLE handle, uint32_t baud)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->setBaudrate(baud);
    return controlOn(handle, IOCTL_ORVEKCAN_SET_BAUDRATE, &baud, sizeof baud, nullptr, 0);
}

// A plug-in handle gets the pointer as the caller gave it; the null check below belongs to the
// host path.
VYLAN_RESULT canGetBaudrate(VYLAN_HANDLE handle, uint32_t* baud)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->getBaudrate(baud);
    if (!baud)
        return VYLAN_INVALID_PARAMETER;
    return controlOn(handle, IOCTL_ORVEKCAN_GET_BAUDRATE, nullptr, 0, baud, sizeof *baud);
}

VYLAN_RESULT canSetBaudrateX(VYLAN_HANDLE handle, const BitrateSettingRecord* baud)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->setBaudrateX(baud);
    if (!baud)
        return VYLAN_INVALID_PARAMETER;
    return controlOn(handle, IOCTL_ORVEKCAN_SET_BAUDRATE_X, baud, sizeof *baud, nullptr, 0);
}

VYLAN_RESULT canGetBaudrateX(VYLAN_HANDLE handle, BitrateSettingRecord* baud)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->getBaudrateX(baud);
    if (!baud)
        return VYLAN_INVALID_PARAMETER;
    return controlOn(handle, IOCTL_ORVEKCAN_GET_BAUDRATE_X, nullptr, 0, baud, sizeof *baud);
}

VYLAN_RESULT canIdAdd(VYLAN_HANDLE handle, int32_t id)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->idEnable(id, 0);
    return idEnable(handle, id, 0);
}
// Both paths mark the removal with the same bit 31, under a name for plug-ins and as a literal for
// the host.
VYLAN_RESULT canIdDelete(VYLAN_HANDLE handle, int32_t id)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->idEnable(id, VYLAN_PLUGIN_ID_DISABLE);
    return idEnable(handle, id, 0x80000000u);
}

// On the host path idCount is read as the number of identifiers asked for and overwritten with the
// number the answer reports.
VYLAN_RESULT canIdRegionAdd(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->idRegion(idStart, idCount, 0);
    return idRegion(handle, idStart, idCount, 0);
}

VYLAN_RESULT canIdRegionDelete(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->idRegion(idStart, idCount, VYLAN_PLUGIN_ID_DISABLE);
    return idRegion(handle, idStart, idCount, 0x80000000u);
}

// Waits up to the receive timeout for frames. len is the buffer's capacity in records on entry and
// the number received on return; the last parameter is ignored.
VYLAN_RESULT canRead(VYLAN_HANDLE handle, CMSG* msg, int32_t* len, void*)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->read(msg, len);
    return transfer<CMSG>(handle, IOCTL_ORVEKCAN_READ, nullptr, msg, len);
}

VYLAN_RESULT canReadT(VYLAN_HANDLE handle, CMSG_T* msg, int32_t* len, void*)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->readT(msg, len);
    return transfer<CMSG_T>(handle, IOCTL_ORVEKCAN_READ_T, nullptr, msg, len);
}

VYLAN_RESULT canReadX(VYLAN_HANDLE handle, CMSG_X* msg, int32_t* len, void*)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->readX(msg, len);
    return transfer<CMSG_X>(handle, IOCTL_ORVEKCAN_READ_X, nullptr, msg, len);
}

// The non-waiting counterpart of canRead: its control code gets the plain 10 s margin as deadline,
// whatever the handle's receive timeout.
VYLAN_RESULT canTake(VYLAN_HANDLE handle, CMSG* msg, int32_t* len)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->take(msg, len);
    return transfer<CMSG>(handle, IOCTL_ORVEKCAN_TAKE, nullptr, msg, len);
}

VYLAN_RESULT canTakeT(VYLAN_HANDLE handle, CMSG_T* msg, int32_t* len)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->takeT(msg, len);
    return transfer<CMSG_T>(handle, IOCTL_ORVEKCAN_TAKE_T, nullptr, msg, len);
}

VYLAN_RESULT canTakeX(VYLAN_HANDLE handle, CMSG_X* msg, int32_t* len)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->takeX(msg, len);
    return transfer<CMSG_X>(handle, IOCTL_ORVEKCAN_TAKE_X, nullptr, msg, len);
}

// Passing msg as the input and null as the output makes transfer send. On success len holds the
// records the host reports as done, which the caller should compare with the number offered.
VYLAN_RESULT canWrite(VYLAN_HANDLE handle, const CMSG* msg, int32_t* len, void*)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->write(msg, len);
    return transfer<CMSG>(handle, IOCTL_ORVEKCAN_WRITE, msg, nullptr, len);
}

VYLAN_RESULT canWriteT(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t* len, void*)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->writeT(msg, len);
    return transfer<CMSG_T>(handle, IOCTL_ORVEKCAN_WRITE_T, msg, nullptr, len);
}

VYLAN_RESULT canWriteX(VYLAN_HANDLE handle, const CMSG_X* msg, int32_t* len, void*)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->writeX(msg, len);
    return transfer<CMSG_X>(handle, IOCTL_ORVEKCAN_WRITE_X, msg, nullptr, len);
}

// Unlike canWrite, does not use the transmit timeout for its deadline.
VYLAN_RESULT canSend(VYLAN_HANDLE handle, const CMSG* msg, int32_t* len)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->send(msg, len);
    return transfer<CMSG>(handle, IOCTL_ORVEKCAN_SEND, msg, nullptr, len);
}

VYLAN_RESULT canSendT(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t* len)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->sendT(msg, len);
    return transfer<CMSG_T>(handle, IOCTL_ORVEKCAN_SEND_T, msg, nullptr, len);
}

VYLAN_RESULT canSendX(VYLAN_HANDLE handle, const CMSG_X* msg, int32_t* len)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->sendX(msg, len);
    return transfer<CMSG_X>(handle, IOCTL_ORVEKCAN_SEND_X, msg, nullptr, len);
}

VYLAN_RESULT canStatus(VYLAN_HANDLE handle, CAN_IF_STATUS* status)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->status(status);
    if (!status)
        return VYLAN_INVALID_PARAMETER;
    // The record travels both ways: it goes out as requestStatusRecord prepared it and is
    // overwritten by the answer. The caller's structure is written only on success.
    StatusRecord record = requestStatusRecord();
    const VYLAN_RESULT result =
        controlOn(handle, IOCTL_ORVEKCAN_GET_STATUS, &record, sizeof record, &record, sizeof record);
    if (result == VYLAN_SUCCESS)
        *status = toInterfaceStatus(record);
    return result;
}

VYLAN_RESULT canIoctl(VYLAN_HANDLE handle, uint32_t ulCmd, void* pArg)
{
    if (const auto plugin = pluginOf(handle))
        return plugin->ioctl(ulCmd, pArg);
    // A null argument turns this query into a request to clear the statistics. The test has to
    // precede the table lookup, because routedIoctl rejects null for commands that carry an
    // argument.
    if (ulCmd == VYLAN_IOCTL_GET_BUS_STATISTIC && !pArg)
        return controlOn(handle, IOCTL_ORVEKCAN_CLEAR_BUS_STATISTIC, nullptr, 0, nullptr, 0);
    const IoctlRoute* route = findIoctlRoute(ulCmd);
    if (!route)
        return VYLAN_INVALID_PARAMETER;
    // Only the information query with a real buffer needs work around the request; a null pointer
    // is left to the checks in routedIoctl.
    if (ulCmd != VYLAN_IOCTL_GET_INFO || !pArg)
        return routedIoctl(handle, *route, pArg);
    auto& info = *static_cast<CAN_IF_INFO*>(pArg);
    // Runs before the handle is looked up, so it takes place even if the request then fails. The
    // net order is converted only after success, when the driver's answer is in the record.
    addLibraryInformation(info);
    const VYLAN_RESULT result = routedIoctl(handle, *route, pArg);
    if (result == VYLAN_SUCCESS)
        driverNetsToCallerOrder(info);
    return result;
}

VYLAN_RESULT canFormatError(VYLAN_RESULT error, uint32_t kind, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return VYLAN_INVALID_PARAMETER;
    // Emptied before the remaining checks, so the caller holds a valid empty string on each later
    // failure.
    buffer[0] = '\0';
    const char* name = errorName(error);
    if (kind != 1 || !name)
        return VYLAN_INVALID_PARAMETER;
    // The terminator needs room as well: a name of 10 characters takes a size of at least 11. This
    // check is what keeps the strcpy below within the buffer.
    if (std::strlen(name) >= size)
        return VYLAN_INSUFFICIENT_RESOURCES;
    std::strcpy(buffer, name);
    return VYLAN_SUCCESS;
}

VYLAN_RESULT canFormatEvent(const CMSG* event, char* buffer, uint32_t size)
{
    // Only records whose id shares a bit with VYLAN_EV_BASE count as events; ordinary frames are
    // refused.
    if (!event || !buffer || size == 0 || (event->id & VYLAN_EV_BASE) == 0)
        return VYLAN_INVALID_PARAMETER;
    const int written = formatEvent(*event, buffer, size);
    // Reads the return value the way snprintf defines it, as the length without the terminator:
    // with a size of 32, 31 fits and 32 means the text was cut.
    return written < 0 || uint32_t(written) >= size ? VYLAN_INSUFFICIENT_RESOURCES : VYLAN_SUCCESS;
}

VYLAN_RESULT canFormatFrame(const CMSG* msg, FrameLayout* layout, uint32_t code)
{
    // Needs no handle, so it works without an open net; both pointers are checked here because
    // they are dereferenced in the call.
    if (!msg || !layout)
        return VYLAN_INVALID_PARAMETER;
    return formatFrame(*msg, *layout, code);
}

}  // extern "C"
