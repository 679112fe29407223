/*
 * Wraps the core's calls for the tests, holding the net mutex while a request enters the core and
 * giving it up before waiting for the result. Frame requests go through submit, which builds a
 * Request whose completion copies the result into a state shared with the test, where wait picks
 * it up. Node requests need no Request: their answer is there when the call returns. The frame
 * helpers build records to send, and collect and arrivedBeforeMarker poll a handle for what it
 * received. A TestNet must outlive its handles, which keep a reference to it.
 */
#include "test_requests.h"

#include "phantbus/boardrc.h"
#include "phantbus/filter_requests.h"
#include "phantbus/node_requests.h"
#include "phantbus/rw_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace phantbus::test {

// Limit for waits that should end by themselves; reaching it is recorded as a test failure, so a
// stuck core does not hang the run.
constexpr std::chrono::seconds kPatience{10};

TestNet::TestNet(uint32_t driverFlags)
{
    descriptor_.netNumber = 42;
    descriptor_.features = BOARD_FEATURES;
    descriptor_.driverFlags = driverFlags;
    // The descriptor is filled in before the attach reads it. EXPECT is used because the ASSERT
    // macros return from the function, which a constructor does not allow.
    EXPECT_EQ(nuc_node_attach(descriptor_), STATUS_SUCCESS);
}

TestNet::~TestNet()
{
    nuc_node_detach(descriptor_);
}

NTSTATUS TestNet::setBitrate(uint32_t word)
{
    std::lock_guard guard(descriptor_.mutex);
    return nuc_baudrate_set(node(), word);
}

NTSTATUS TestNet::setBitrateX(const BitrateSettingRecord& record)
{
    std::lock_guard guard(descriptor_.mutex);
    return nuc_baudrate_set_x(node(), record);
}

// ---------------------------------------------------------------- requests

PendingRequest::PendingRequest(std::vector<uint8_t> input, size_t outputLength) : shared_(std::make_shared<Shared>())
{
    // The completion owns a share of the result state, not of this object, so a request that
    // completes after its PendingRequest is gone still has a place to write to.
    request_ = Request::create(std::move(input), outputLength, [shared = shared_](Request& request) {
        // Copies only the first information bytes, the part of the buffer that the request reports
        // as its result, and does so before taking the lock.
        Outcome outcome{request.status(), request.information(),
                        std::vector<uint8_t>(request.buffer(), request.buffer() + request.information())};
        std::lock_guard guard(shared->lock);
        shared->outcome = std::move(outcome);
        shared->completed.notify_all();
    });
}

bool PendingRequest::done() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->outcome.has_value();
}

std::optional<Outcome> PendingRequest::waitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(shared_->lock);
    // The condition is tested before sleeping, so a request that completed during the submit
    // returns at once. The result is copied, not moved out, and can be asked for again.
    if (!shared_->completed.wait_for(guard, timeout, [this] { return shared_->outcome.has_value(); }))
        return std::nullopt;
    return shared_->outcome;
}

Outcome PendingRequest::wait() const
{
    std::optional<Outcome> outcome = waitFor(kPatience);
    if (!outcome) {
        ADD_FAILURE() << "request not completed";
        // The empty Outcome still has STATUS_PENDING, so a caller that compares the status fails
        // too.
        return {};
    }
    return *outcome;
}

// ---------------------------------------------------------------- handles

TestHandle::TestHandle(TestNet& net, uint32_t mode, uint32_t txQueueSize, uint32_t rxQueueSize)
    : net_(net), file_(std::make_unique<FILE_CONTEXT>(net.descriptor()))
{
    // One lock spans the settings, the opening and the attach, so the mode and queue sizes are in
    // place when the core attaches the handle.
    std::lock_guard guard(net_.descriptor().mutex);
    file_->mode = mode;
    file_->txQueueSize = txQueueSize;
    file_->rxQueueSize = rxQueueSize;
    // As the device's file create does.
    board_file_opened(net_.descriptor().files, net_.descriptor().netNumber);
    // A refusal is only kept, not reported as a failure, since some tests open a handle that must
    // be refused; they read it through attachStatus().
    attachStatus_ = orvekcanAttachHandle(file_.get());
}

TestHandle::~TestHandle()
{
    // Three cases: an attached handle is closed and waited for; a file that never attached only
    // takes back its open count; a handle that attached and is already closed needs nothing, and
    // counting it down again would be wrong.
    if (file_->handle) {
        close();
    } else if (attachStatus_ != STATUS_SUCCESS) {
        // As the device's file close does for a file that never attached.
        board_file_closed(net_.descriptor().files);
    }
}

void TestHandle::setTimeouts(uint32_t txMilliseconds, uint32_t rxMilliseconds)
{
    std::lock_guard guard(net_.descriptor().mutex);
    file_->txTimeout = txMilliseconds;
    file_->rxTimeout = rxMilliseconds;
}

// Starts a request and returns without waiting. It may complete within the core call or much
// later, so callers wait on the returned object, after the mutex has been released here.
// recordSize is the size of the frame type the test chose, which lets one core function serve
// several record types.
PendingRequest TestHandle::submit(Op op, std::vector<uint8_t> input, size_t outputLength, size_t recordSize)
{
    PendingRequest pending(std::move(input), outputLength);
    std::lock_guard guard(net_.descriptor().mutex);
    switch (op) {
    case Op::Send:
        orvekcanSend(file_.get(), pending.request(), recordSize);
        break;
    case Op::Write:
        orvekcanWrite(file_.get(), pending.request(), recordSize);
        break;
    case Op::Take:
        orvekcanTake(file_.get(), pending.request(), recordSize);
        break;
    case Op::Read:
        orvekcanRead(file_.get(), pending.request(), recordSize);
        break;
    }
    return pending;
}

Outcome TestHandle::node(uint32_t subCode, std::vector<uint8_t> input, size_t outputLength)
{
    // Input and output share one buffer, as in a buffered request.
    const size_t inputLength = input.size();
    // The buffer takes the larger of the two lengths: 4 bytes of input with room for 128 of output
    // give 128 bytes, the added ones zero. inputLength keeps the 4, so the core still learns how
    // much the caller really passed.
    input.resize(std::max(inputLength, outputLength));
    size_t written = 0;
    NTSTATUS status;
    {
        std::lock_guard guard(net_.descriptor().mutex);
        status =
            orvekcanNodeIoctl(file_.get(), subCode, input.data(), inputLength, input.data(), outputLength, written);
    }
    if (status != STATUS_SUCCESS)
        written = 0;
    // Cuts the shared buffer to what was written; otherwise input bytes would show up as part of
    // the answer.
    input.resize(written);
    return Outcome{status, written, std::move(input)};
}

// Goes through the node request of this handle, unlike TestNet::setBitrate, which calls the core's
// setter directly.
NTSTATUS TestHandle::setBitrate(uint32_t word)
{
    std::vector<uint8_t> input(sizeof word);
    std::memcpy(input.data(), &word, sizeof word);
    return node(NODE_SET_BAUDRATE, std::move(input)).status;
}

NTSTATUS TestHandle::setBitrateX(const BitrateSettingRecord& record)
{
    std::vector<uint8_t> input(sizeof record);
    std::memcpy(input.data(), &record, sizeof record);
    return node(NODE_SET_BAUDRATE_X, std::move(input)).status;
}

NTSTATUS TestHandle::txObjectRequest(uint32_t mode, std::vector<uint8_t> input, size_t recordSize)
{
    // The request lives only for this call: the answer is the return value, so its completion has
    // nothing to do.
    const auto request = Request::create(std::move(input), 0, [](Request&) {});
    std::lock_guard guard(net_.descriptor().mutex);
    return orvekcanTxObjRequest(file_.get(), *request, mode, recordSize);
}

NTSTATUS TestHandle::enable(uint32_t first, uint32_t last)
{
    std::lock_guard guard(net_.descriptor().mutex);
    return orvekcanIdEnable(file_.get(), first, last);
}

NTSTATUS TestHandle::region(uint32_t identifier, uint32_t& count)
{
    std::lock_guard guard(net_.descriptor().mutex);
    return orvekcanIdRegion(file_.get(), identifier, count);
}

NTSTATUS TestHandle::set29BitMask(uint32_t mask)
{
    std::lock_guard guard(net_.descriptor().mutex);
    return orvekcanSet29BitMask(file_.get(), mask);
}

NTSTATUS TestHandle::setAcceptance(uint32_t code, uint32_t mask, uint32_t kind)
{
    std::lock_guard guard(net_.descriptor().mutex);
    return nuc_hnd_filter_set(file_.get(), code, mask, kind);
}

uint32_t TestHandle::queued()
{
    std::lock_guard guard(net_.descriptor().mutex);
    return nuc_rx_queued(file_.get());
}

void TestHandle::flush()
{
    std::lock_guard guard(net_.descriptor().mutex);
    nuc_rx_flush(file_.get());
}

void TestHandle::abortRx()
{
    std::lock_guard guard(net_.descriptor().mutex);
    nuc_rx_abort(file_.get(), STATUS_CANCELLED);
}

void TestHandle::abortTx()
{
    std::lock_guard guard(net_.descriptor().mutex);
    nuc_tx_abort(file_.get(), STATUS_CANCELLED);
}

// Returns the core's first answer, taken before the wait. That can be STATUS_DEVICE_BUSY when
// requests are pended, although the handle is gone by the time this returns.
NTSTATUS TestHandle::close()
{
    NTSTATUS status;
    {
        std::lock_guard guard(net_.descriptor().mutex);
        status = nuc_ocb_close(file_.get());
    }
    // As the file clean-up does: wait, without the mutex, until the handle is gone.
    EXPECT_TRUE(file_->closeEvent.waitFor(kPatience)) << "handle never detached";
    return status;
}

// ---------------------------------------------------------------- frames

CMSG frame(uint32_t id, std::initializer_list<uint8_t> data, uint8_t extraLen)
{
    CMSG msg{};
    msg.id = int32_t(id);
    // The lower part of len is the byte count and extraLen adds flag bits to it. The list must fit
    // into msg.data, as the copy below takes all of it.
    msg.len = uint8_t(data.size()) | extraLen;
    std::copy(data.begin(), data.end(), msg.data);
    return msg;
}

CMSG_T timedFrame(uint32_t id, uint64_t timestamp, std::initializer_list<uint8_t> data)
{
    CMSG_T msg{};
    const CMSG classic = frame(id, data);
    // Relies on CMSG_T beginning with the layout of CMSG. The time stamp is set after the copy, so
    // the copy cannot disturb it.
    std::memcpy(&msg, &classic, sizeof classic);
    msg.timestamp = timestamp;
    return msg;
}

CMSG_X fdFrame(uint32_t id, uint8_t dlc, uint8_t fill)
{
    CMSG_X msg{};
    msg.id = int32_t(id);
    // dlc is a length code, not a byte count: by the CAN FD table, code 9 means 12 bytes and code
    // 15 means 64. The whole data field is filled whatever the code.
    msg.len = VYLAN_LEN_FD | dlc;
    std::fill(std::begin(msg.data), std::end(msg.data), fill);
    return msg;
}

BitrateSettingRecord fdRecord(int16_t mode, uint32_t nominal, uint32_t data, uint16_t flags)
{
    BitrateSettingRecord record{};
    record.mode = mode;
    // The FD flag is always set, and flags can only add to it. mode decides how the two values are
    // read, for instance as table indexes with VYLAN_BITRATE_MODE_INDEX.
    record.flags = VYLAN_BITRATE_FLAG_FD | flags;
    record.nominal.value = nominal;
    record.data.value = data;
    return record;
}

BitrateSettingRecord timingRecord(BitTiming nominal, uint16_t flags)
{
    BitrateSettingRecord record{};
    record.mode = VYLAN_BITRATE_MODE_TIMING;
    // No FD flag is added here: a caller that wants one passes it in flags, and the data part of
    // the record stays zero.
    record.flags = flags;
    record.nominal.timing = nominal;
    return record;
}

std::vector<CMSG_T> collect(TestHandle& handle, size_t count, std::chrono::milliseconds patience)
{
    std::vector<CMSG_T> frames;
    const auto until = std::chrono::steady_clock::now() + patience;
    while (frames.size() < count && std::chrono::steady_clock::now() < until) {
        // Asks only for what is still missing, so the result never exceeds count: with 1 of 3
        // frames in hand it asks for 2. When the time runs out, the caller gets what has arrived,
        // possibly nothing. The loop runs over the vector that records() returns by value, so it
        // does not depend on the temporary Outcome.
        for (const CMSG_T& f : handle.take<CMSG_T>(count - frames.size()).records<CMSG_T>())
            frames.push_back(f);
        if (frames.size() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return frames;
}

std::vector<CMSG_T> arrivedBeforeMarker(TestHandle& sender, TestHandle& receiver, uint32_t markerId)
{
    EXPECT_EQ(sender.send(std::vector{frame(markerId)}).status, STATUS_SUCCESS);
    std::vector<CMSG_T> arrived;
    for (;;) {
        // Takes one frame at a time, so whatever is queued behind the marker stays there for the
        // next call. The patience applies to each frame, not to the whole loop.
        const std::vector<CMSG_T> next = collect(receiver, 1, kPatience);
        if (next.empty()) {
            ADD_FAILURE() << "the marker frame did not arrive";
            return arrived;
        }
        // The marker itself is taken from the queue but left out of the result, so an empty result
        // means that nothing came before it.
        if (uint32_t(next[0].id) == markerId)
            return arrived;
        arrived.push_back(next[0]);
    }
}

}  // namespace phantbus::test
