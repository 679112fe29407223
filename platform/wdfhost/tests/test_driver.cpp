// A tiny driver for the host's own tests: frames sent on a file reach every
// other file of the board; a read waits (cancelable) for a frame. Besides, requests can be
// parked and released to exercise pending completion, cancellation and the
// host's power commands, and counters tell what the host called.

#include "test_driver_codes.h"

#include "vylan/orvekcan_ioctl.h"
#include "vylan/vylan.h"
#include "wdfhost/driver_entry.h"
#include "win/clock.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

using namespace wdf;
using namespace orvekcan;

namespace {

// State of one open file. Frames queue in received while no read waits; at most one read waits at
// a time, and readRecordSize holds the record layout it asked for.
struct TestFile {
    std::deque<CMSG_X> received;
    Request* pendingRead = nullptr;
    size_t readRecordSize = 0;
};

// State shared by the device's callbacks and the delay threads of park, guarded by mutex except
// for queue, which is set once in deviceAdd. The pointers in files and parked do not own anything:
// fileClose removes a file, and whoever completes a parked request takes it off the list.
struct TestBoard {
    std::mutex mutex;
    std::vector<TestFile*> files;
    std::vector<Request*> parked;
    TestCounters counters{};
    Queue* queue = nullptr;
    uint32_t baud = VYLAN_NO_BAUDRATE;
};

TestBoard& boardOf(Device& device)
{
    return *device.context<TestBoard>();
}
// Works only between fileCreate, which sets the context, and fileClose, which clears it.
TestFile& fileOf(Request& request)
{
    return *request.fileObject()->context<TestFile>();
}

size_t recordSize(uint32_t code)
{
    switch (code) {
    case IOCTL_ORVEKCAN_SEND:
    case IOCTL_ORVEKCAN_WRITE:
    case IOCTL_ORVEKCAN_TAKE:
    case IOCTL_ORVEKCAN_READ:
        return sizeof(CMSG);
    case IOCTL_ORVEKCAN_SEND_T:
    case IOCTL_ORVEKCAN_WRITE_T:
    case IOCTL_ORVEKCAN_TAKE_T:
    case IOCTL_ORVEKCAN_READ_T:
        return sizeof(CMSG_T);
    default:
        return sizeof(CMSG_X);
    }
}

// The record layouts share their first sizeof(CMSG) bytes, so these are copied for all of them. A
// CMSG_T then gets its timestamp at offset 16, and a CMSG_X is copied whole.
void storeFrame(uint8_t* out, const CMSG_X& frame, size_t size)
{
    std::memcpy(out, &frame, sizeof(CMSG));
    if (size == sizeof(CMSG_T))
        std::memcpy(out + 16, &frame.timestamp, 8);
    else if (size == sizeof(CMSG_X))
        std::memcpy(out, &frame, sizeof frame);
}

CMSG_X fetchFrame(const uint8_t* in, size_t size)
{
    CMSG_X frame{};
    std::memcpy(&frame, in, std::min(size, sizeof(CMSG)));
    if (size == sizeof(CMSG_X))
        std::memcpy(&frame, in, sizeof frame);
    // A timestamp sent by the client is overwritten, so receivers see the driver's clock whatever
    // layout the sender used.
    frame.timestamp = uint64_t(win::QueryPerformanceCounter());
    return frame;
}

// Board lock held. A read the cancel routine already owns is left to it.
bool takePendingRead(TestFile& file, Request*& read)
{
    // On success the caller owns the read and must complete it. On failure read may still be set
    // but must not be touched: pendingRead stays for cancelRead to clear.
    read = file.pendingRead;
    if (!read || read->unmarkCancelable() == STATUS_CANCELLED)
        return false;
    file.pendingRead = nullptr;
    return true;
}

// Board lock held. The sender does not get its own frame back. A read waits only while its file's
// queue is empty, so handing it the frame directly keeps the order. If the read is being
// cancelled, the frame is queued and not lost.
void deliver(TestBoard& board, TestFile& sender, const CMSG_X& frame)
{
    for (auto* file : board.files) {
        if (file == &sender)
            continue;
        Request* read = nullptr;
        if (takePendingRead(*file, read)) {
            void* out = nullptr;
            // A minimum of 0 is enough, as transfer checked that one record fits before it let the
            // read wait.
            read->retrieveOutputBuffer(0, &out, nullptr);
            storeFrame(static_cast<uint8_t*>(out), frame, file->readRecordSize);
            read->completeWithInformation(STATUS_SUCCESS, file->readRecordSize);
        } else {
            file->received.push_back(frame);
        }
    }
}

// Takes the board lock, so it must not be run by a thread that already holds it. Code that finds
// the read already cancelled leaves both the pointer and the completion to this routine.
void cancelRead(Request& request)
{
    auto& board = boardOf(request.fileObject()->device());
    std::lock_guard lock(board.mutex);
    auto& file = fileOf(request);
    if (file.pendingRead == &request)
        file.pendingRead = nullptr;
    ++board.counters.cancels;
    request.complete(STATUS_CANCELLED);
}

void cancelParked(Request& request)
{
    auto& board = boardOf(request.fileObject()->device());
    std::lock_guard lock(board.mutex);
    // Taken off the list before completion, so that neither releaseParked nor the delay thread
    // finds a request that is already finished.
    std::erase(board.parked, &request);
    ++board.counters.cancels;
    request.complete(STATUS_CANCELLED);
}

// Board lock held; completes every parked request the cancel path does not own.
void releaseParked(TestBoard& board, NTSTATUS status, const FileObject* onlyFile)
{
    // With requests of files A, A and B parked and onlyFile set to A, B's request is kept. So is
    // one being cancelled, until cancelParked gets the lock and removes it. A null onlyFile
    // matches every file.
    std::vector<Request*> keep;
    for (auto* request : board.parked) {
        if (onlyFile && request->fileObject() != onlyFile) {
            keep.push_back(request);
            continue;
        }
        if (request->unmarkCancelable() == STATUS_CANCELLED) {
            keep.push_back(request);
            continue;
        }
        request->complete(status);
    }
    board.parked = keep;
}

// Board lock held. Returns the status for the caller to complete the request with, or
// STATUS_PENDING when the request was kept as the file's waiting read.
NTSTATUS transfer(TestBoard& board, Request& request, uint32_t code)
{
    const size_t size = recordSize(code);
    auto& file = fileOf(request);
    const bool sending = code == IOCTL_ORVEKCAN_SEND || code == IOCTL_ORVEKCAN_SEND_T ||
                         code == IOCTL_ORVEKCAN_SEND_X || code == IOCTL_ORVEKCAN_WRITE ||
                         code == IOCTL_ORVEKCAN_WRITE_T || code == IOCTL_ORVEKCAN_WRITE_X;
    void* buffer = nullptr;
    size_t length = 0;
    if (sending) {
        if (const NTSTATUS status = request.retrieveInputBuffer(size, &buffer, &length); !NT_SUCCESS(status))
            return status;
        if (board.baud == VYLAN_NO_BAUDRATE)
            return VYLAN_ERROR_NO_BAUDRATE;
        // Only whole records count: with 24-byte records, 50 bytes of input give 2 frames and 48
        // bytes reported as taken.
        const size_t count = length / size;
        for (size_t i = 0; i < count; ++i)
            deliver(board, file, fetchFrame(static_cast<uint8_t*>(buffer) + i * size, size));
        request.setInformation(count * size);
        return STATUS_SUCCESS;
    }
    if (const NTSTATUS status = request.retrieveOutputBuffer(size, &buffer, &length); !NT_SUCCESS(status))
        return status;
    // While a read waits, a second read or take on the same file is refused, as pendingRead has
    // room for one request only.
    if (file.pendingRead)
        return VYLAN_PENDING_READ;
    const size_t count = std::min(length / size, file.received.size());
    for (size_t i = 0; i < count; ++i) {
        storeFrame(static_cast<uint8_t*>(buffer) + i * size, file.received.front(), size);
        file.received.pop_front();
    }
    const bool blocking = code == IOCTL_ORVEKCAN_READ || code == IOCTL_ORVEKCAN_READ_T || code == IOCTL_ORVEKCAN_READ_X;
    // With nothing queued, the TAKE codes succeed with 0 bytes while the READ codes wait for
    // deliver.
    if (count == 0 && blocking) {
        if (request.markCancelable(cancelRead) == STATUS_CANCELLED)
            return STATUS_CANCELLED;
        // Set after markCancelable but under the same lock, so a cancelRead that starts in between
        // waits and then finds the pointer.
        file.pendingRead = &request;
        file.readRecordSize = size;
        return STATUS_PENDING;
    }
    request.setInformation(count * size);
    return STATUS_SUCCESS;
}

void fillStatus(Request& request)
{
    void* buffer = nullptr;
    if (request.retrieveOutputBuffer(40, &buffer, nullptr) != STATUS_SUCCESS) {
        request.complete(STATUS_BUFFER_TOO_SMALL);
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const uint16_t driver = 0x4200, hardware = 0x1000, features = 0x8F7A;
    std::memcpy(out + 8, &driver, 2);
    std::memcpy(out + 12, &hardware, 2);
    // 13 characters and the terminator fill bytes 16 to 29, so the next field starts right behind
    // them at 30.
    std::memcpy(out + 16, "ROZ_IVEZERUVA", 14);
    std::memcpy(out + 30, &features, 2);
    request.completeWithInformation(STATUS_SUCCESS, 40);
}

// Board lock held, so cancelParked cannot look for the request before it is on the list. If it was
// cancelled already, it is completed here and never listed.
void park(TestBoard& board, Request& request)
{
    if (request.markCancelable(cancelParked) == STATUS_CANCELLED) {
        request.complete(STATUS_CANCELLED);
        return;
    }
    board.parked.push_back(&request);
    void* input = nullptr;
    uint32_t delay = 0;
    // The input is an optional delay in milliseconds: {100, 0, 0, 0} is 100 on a little-endian
    // machine. Without it, or with 0, the request stays until it is released, cancelled, or ended
    // by cleanup or power down.
    if (request.retrieveInputBuffer(4, &input, nullptr) == STATUS_SUCCESS)
        std::memcpy(&delay, input, 4);
    if (delay == 0)
        return;
    // Completed later from a thread of the driver's own.
    std::thread([&board, &request, delay] {
        // Sleeps before taking the lock; the other way round, every callback of the board would
        // stall for the whole delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::lock_guard lock(board.mutex);
        if (std::find(board.parked.begin(), board.parked.end(), &request) == board.parked.end())
            return;
        if (request.unmarkCancelable() == STATUS_CANCELLED)
            return;
        std::erase(board.parked, &request);
        request.complete(STATUS_SUCCESS);
    }).detach();
}

// Holds the board lock for the whole dispatch, which the helpers called from here rely on. A
// request is completed before the return unless park or transfer kept it.
void deviceControl(Queue& queue, Request& request, size_t, size_t, uint32_t code)
{
    auto& board = boardOf(queue.device());
    std::lock_guard lock(board.mutex);
    switch (code) {
    case kTestEcho: {
        void* buffer = nullptr;
        size_t length = 0;
        request.retrieveInputBuffer(0, &buffer, &length);
        // Nothing is copied: the echo relies on input and output sharing one buffer, so reporting
        // the input's length is enough to send it back.
        request.completeWithInformation(STATUS_SUCCESS, length);
        return;
    }
    case kTestPark:
        park(board, request);
        return;
    case kTestRelease:
        // The parked requests of all files are completed first, then the releasing request itself.
        releaseParked(board, STATUS_SUCCESS, nullptr);
        request.complete(STATUS_SUCCESS);
        return;
    case kTestCounters: {
        void* buffer = nullptr;
        if (request.retrieveOutputBuffer(sizeof(TestCounters), &buffer, nullptr) != STATUS_SUCCESS) {
            request.complete(STATUS_BUFFER_TOO_SMALL);
            return;
        }
        // Worked out at each query from the list, so no other code has to keep this counter in
        // step.
        board.counters.parked = uint32_t(board.parked.size());
        std::memcpy(buffer, &board.counters, sizeof board.counters);
        request.completeWithInformation(STATUS_SUCCESS, sizeof board.counters);
        return;
    }
    case IOCTL_ORVEKCAN_SET_MODE:
    case IOCTL_ORVEKCAN_SET_QUEUE_SIZES:
    case IOCTL_ORVEKCAN_SET_TIMEOUTS:
    case IOCTL_ORVEKCAN_ID_ENABLE:
        request.complete(STATUS_SUCCESS);
        return;
    case IOCTL_ORVEKCAN_GET_BAUDRATE: {
        void* buffer = nullptr;
        if (request.retrieveOutputBuffer(4, &buffer, nullptr) != STATUS_SUCCESS) {
            request.complete(STATUS_BUFFER_TOO_SMALL);
            return;
        }
        std::memcpy(buffer, &board.baud, 4);
        request.completeWithInformation(STATUS_SUCCESS, 4);
        return;
    }
    case IOCTL_ORVEKCAN_SET_BAUDRATE: {
        void* buffer = nullptr;
        if (request.retrieveInputBuffer(4, &buffer, nullptr) == STATUS_SUCCESS)
            std::memcpy(&board.baud, buffer, 4);
        request.complete(STATUS_SUCCESS);
        return;
    }
    case IOCTL_ORVEKCAN_ABORT_RX: {
        Request* read = nullptr;
        // Ends only the read of the file the abort came in on, and does so before the abort itself
        // completes.
        if (takePendingRead(fileOf(request), read))
            read->complete(STATUS_CANCELLED);
        request.complete(STATUS_SUCCESS);
        return;
    }
    case IOCTL_ORVEKCAN_GET_STATUS:
        fillStatus(request);
        return;
    case IOCTL_ORVEKCAN_SEND:
    case IOCTL_ORVEKCAN_SEND_T:
    case IOCTL_ORVEKCAN_SEND_X:
    case IOCTL_ORVEKCAN_WRITE:
    case IOCTL_ORVEKCAN_WRITE_T:
    case IOCTL_ORVEKCAN_WRITE_X:
    case IOCTL_ORVEKCAN_TAKE:
    case IOCTL_ORVEKCAN_TAKE_T:
    case IOCTL_ORVEKCAN_TAKE_X:
    case IOCTL_ORVEKCAN_READ:
    case IOCTL_ORVEKCAN_READ_T:
    case IOCTL_ORVEKCAN_READ_X: {
        const NTSTATUS status = transfer(board, request, code);
        // A pending request now belongs to deliver, cancelRead or one of the paths that abort
        // reads; completing it here too would finish it twice.
        if (status != STATUS_PENDING)
            request.complete(status);
        return;
    }
    default:
        request.complete(STATUS_INVALID_DEVICE_REQUEST);
    }
}

void fileCreate(Device& device, Request& request, FileObject& file)
{
    auto& board = boardOf(device);
    std::lock_guard lock(board.mutex);
    // Only the bare device can be opened; a name behind it is refused before any state is set up.
    if (!file.fileName().empty()) {
        request.complete(STATUS_NO_SUCH_DEVICE);
        return;
    }
    auto context = std::make_shared<TestFile>();
    board.files.push_back(context.get());
    // The file object keeps the TestFile alive, while board.files holds a plain pointer that is
    // good until fileClose.
    file.setContext(context);
    ++board.counters.creates;
    request.complete(STATUS_SUCCESS);
}

// Ends what the file still has waiting, but leaves it in board.files until fileClose. Requests
// ended here do not count as cancels.
void fileCleanup(FileObject& file)
{
    auto& board = boardOf(file.device());
    std::lock_guard lock(board.mutex);
    auto& context = *file.context<TestFile>();
    Request* read = nullptr;
    if (takePendingRead(context, read))
        read->complete(STATUS_CANCELLED);
    releaseParked(board, STATUS_CANCELLED, &file);
    ++board.counters.cleanups;
}

void fileClose(FileObject& file)
{
    auto& board = boardOf(file.device());
    std::lock_guard lock(board.mutex);
    // Must come before the context is cleared, which can free the TestFile that board.files still
    // points to.
    std::erase(board.files, file.context<TestFile>());
    file.setContext(nullptr);
    ++board.counters.closes;
}

std::string linkName(Device& device)
{
    // Keeps what follows the last backslash: \Device\CAN2A becomes \DosDevices\CAN2A.
    return "\\DosDevices\\" + device.name().substr(device.name().rfind('\\') + 1);
}

NTSTATUS prepareHardware(Device& device)
{
    const NTSTATUS status = device.createSymbolicLink(linkName(device));
    if (!NT_SUCCESS(status))
        return status;
    std::string friendly;
    // The friendly name serves only the log entry, so its absence does not stop the device, while
    // a failed link does.
    if (!NT_SUCCESS(device.queryFriendlyName(friendly)))
        friendly = "Unknown";
    writeEventLog(&device, kTestLinkCreatedMessage, 5, {linkName(device), friendly});
    return STATUS_SUCCESS;
}

NTSTATUS powerDown(Device& device, PowerState target)
{
    auto& board = boardOf(device);
    {
        std::lock_guard lock(board.mutex);
        for (auto* file : board.files) {
            Request* read = nullptr;
            if (takePendingRead(*file, read))
                read->complete(STATUS_CANCELLED);
        }
        releaseParked(board, STATUS_CANCELLED, nullptr);
        if (target == PowerState::D3)
            ++board.counters.suspends;
    }
    // Called without the board lock: the purge waits for requests still in the driver, and their
    // handlers and cancel routines need that lock to finish.
    board.queue->purgeSynchronously();
    return STATUS_SUCCESS;
}

NTSTATUS powerUp(Device& device, PowerState previous)
{
    auto& board = boardOf(device);
    // Coming from D3Final is the first start and not a resume, so it is not counted.
    if (previous != PowerState::D3Final) {
        std::lock_guard lock(board.mutex);
        ++board.counters.resumes;
    }
    // Needed after each powerDown, which left the queue purged.
    board.queue->start();
    return STATUS_SUCCESS;
}

void surpriseRemoval(Device& device)
{
    auto& board = boardOf(device);
    std::lock_guard lock(board.mutex);
    ++board.counters.removals;
}

NTSTATUS deviceAdd(Driver&, DeviceInit& init)
{
    RegistryKey key;
    uint32_t net = 42 + init.boardIndex();
    // A stored BaseNet replaces the default of 42 plus the board index. If the key opens but has
    // no such value, the default is written to it for the next start.
    if (NT_SUCCESS(init.openDeviceKey(key)) && !NT_SUCCESS(key.queryULong("BaseNet", net)))
        key.assignULong("BaseNet", net);
    char name[32];
    // Only the low byte is used, in hexadecimal: 42 gives CAN2A, and so would 298, which is 12A.
    std::snprintf(name, sizeof name, "\\Device\\CAN%X", net & 0xFF);
    init.assignName(name);
    init.setFileObjectConfig({fileCreate, fileCleanup, fileClose});
    PnpPowerCallbacks pnp;
    pnp.prepareHardware = prepareHardware;
    pnp.d0EntryPostInterruptsEnabled = powerUp;
    pnp.d0ExitPreInterruptsDisabled = powerDown;
    pnp.surpriseRemoval = surpriseRemoval;
    init.setPnpPowerCallbacks(pnp);

    Device* device = nullptr;
    if (const NTSTATUS status = Device::create(init, nullptr, &device); !NT_SUCCESS(status))
        return status;
    auto board = std::make_shared<TestBoard>();
    // Set before the queue exists, as deviceControl and the power callbacks reach the board
    // through this context.
    device->setContext(board);
    return device->createDefaultQueue({deviceControl, nullptr}, &board->queue);
}

}  // namespace

NTSTATUS DriverEntry(Driver& driver, const std::string&)
{
    // The strings given to writeEventLog fill in from %2 on: the link name first, then the
    // friendly name as %3.
    driver.setMessageTable({{kTestLinkCreatedMessage, "%2 successfully created for Card %3\r\n"}});
    return driver.create({deviceAdd, nullptr});
}
