/*
 * Simulates a CAN bus in memory: a map from handle number to enabled ids, receive queue and
 * receive timeout, with logs of the calls made. Frames enter through transmit, the common body of
 * send and write, or through deliver, and are copied into the queue of each handle that enabled
 * their id. They leave through take, which read calls after handling an empty queue and its own
 * limit. A handle number must come from open before the other port calls accept it. The state
 * belongs to one process-wide object, so a test starts from reset to get empty logs.
 */
#include "fake_bus.h"

#include <algorithm>

namespace obexa {

VylanPort& vylanPort()
{
    return test::fakeBus();
}

namespace test {

// The bus is built on first use, and reset assigns to it in place, so references to it stay valid
// for the whole run.
FakeBus& fakeBus()
{
    static FakeBus bus;
    return bus;
}

// Assigning a fresh object also drops the peer, the faults and the clock, and nextHandle_ starts
// at 1 again. A number kept from before a reset can therefore name a new handle.
void FakeBus::reset()
{
    *this = FakeBus();
}

// The pointer stays valid while other handles open or close, because map nodes do not move. It
// dangles once this handle is closed.
FakeBus::Handle* FakeBus::find(VYLAN_HANDLE handle)
{
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

std::set<int32_t> FakeBus::enabledIds(VYLAN_HANDLE handle) const
{
    auto it = handles_.find(handle);
    return it == handles_.end() ? std::set<int32_t>{} : it->second.ids;
}

std::vector<VYLAN_HANDLE> FakeBus::handles() const
{
    std::vector<VYLAN_HANDLE> open;
    for (const auto& [handle, state] : handles_) {
        open.push_back(handle);
    }
    return open;
}

size_t FakeBus::queued(VYLAN_HANDLE handle) const
{
    auto it = handles_.find(handle);
    return it == handles_.end() ? 0 : it->second.queue.size();
}

// Unlike transmit, this neither logs the frame in sent_ nor calls peer_, so a peer's answers
// cannot trigger further answers.
void FakeBus::deliver(const CMSG& frame)
{
    const int32_t id = frame.id;  // CMSG is packed: no reference to its fields
    for (auto& [handle, state] : handles_) {
        if (state.ids.count(id)) {
            state.queue.push_back(frame);
        }
    }
}

VYLAN_RESULT FakeBus::open(int32_t net, uint32_t mode, int32_t txQueue, int32_t rxQueue, int32_t txTimeout,
                           int32_t rxTimeout, VYLAN_HANDLE* handle)
{
    // Logged before the fault check, so refused opens appear in opens() too. On refusal *handle is
    // not written.
    opens_.push_back({net, mode, txQueue, rxQueue, txTimeout, rxTimeout});
    if (openResult != VYLAN_SUCCESS) {
        return openResult;
    }
    *handle = nextHandle_++;
    handles_[*handle] = Handle{rxTimeout, {}, {}};
    return VYLAN_SUCCESS;
}

VYLAN_RESULT FakeBus::close(VYLAN_HANDLE handle)
{
    return handles_.erase(handle) ? VYLAN_SUCCESS : VYLAN_INVALID_HANDLE;
}

VYLAN_RESULT FakeBus::status(VYLAN_HANDLE handle, CAN_IF_STATUS* status)
{
    if (!find(handle)) {
        return VYLAN_INVALID_HANDLE;
    }
    *status = CAN_IF_STATUS{};
    status->dll = vylanVersion;
    return VYLAN_SUCCESS;
}

VYLAN_RESULT FakeBus::idAdd(VYLAN_HANDLE handle, int32_t id)
{
    Handle* state = find(handle);
    if (!state) {
        return VYLAN_INVALID_HANDLE;
    }
    // A preset result replaces the whole operation: the id is not enabled, even if the preset is
    // VYLAN_SUCCESS.
    if (auto it = idAddResults.find(id); it != idAddResults.end()) {
        return it->second;
    }
    return state->ids.insert(id).second ? VYLAN_SUCCESS : VYLAN_ID_ALREADY_ENABLED;
}

VYLAN_RESULT FakeBus::idDelete(VYLAN_HANDLE handle, int32_t id)
{
    Handle* state = find(handle);
    if (!state) {
        return VYLAN_INVALID_HANDLE;
    }
    return state->ids.erase(id) ? VYLAN_SUCCESS : VYLAN_ID_NOT_ENABLED;
}

VYLAN_RESULT FakeBus::setBaudrate(VYLAN_HANDLE handle, uint32_t bitrate)
{
    if (!find(handle)) {
        return VYLAN_INVALID_HANDLE;
    }
    bitrates_.emplace_back(handle, bitrate);
    return setBaudrateResult;
}

VYLAN_RESULT FakeBus::transmit(VYLAN_HANDLE from, const CMSG* frames, int32_t* count)
{
    if (!find(from)) {
        return VYLAN_INVALID_HANDLE;
    }
    for (int32_t i = 0; i < *count; ++i) {
        sent_.push_back(frames[i]);
        const int32_t id = frames[i].id;
        for (auto& [handle, state] : handles_) {
            // The sender does not hear its own frame, even when it enabled that id.
            if (handle != from && state.ids.count(id)) {
                state.queue.push_back(frames[i]);
            }
        }
        if (peer_) {
            // Answers go through deliver, so the sender can receive them, and they are queued
            // before the next frame of the same call is handled.
            for (const CMSG& answer : peer_(frames[i])) {
                deliver(answer);
            }
        }
    }
    return VYLAN_SUCCESS;
}

VYLAN_RESULT FakeBus::send(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count)
{
    return transmit(handle, frames, count);
}

VYLAN_RESULT FakeBus::write(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count)
{
    return transmit(handle, frames, count);
}

VYLAN_RESULT FakeBus::take(VYLAN_HANDLE handle, CMSG* frames, int32_t* count)
{
    Handle* state = find(handle);
    if (!state) {
        return VYLAN_INVALID_HANDLE;
    }
    // A negative count is treated as 0. With 5 queued and a count of 3, three frames leave; with 2
    // queued, two do. An empty queue is a success with count 0 here, while read reports a timeout.
    const auto taken = std::min<size_t>(state->queue.size(), static_cast<size_t>(std::max(*count, 0)));
    std::copy_n(state->queue.begin(), taken, frames);
    state->queue.erase(state->queue.begin(), state->queue.begin() + static_cast<ptrdiff_t>(taken));
    *count = static_cast<int32_t>(taken);
    return VYLAN_SUCCESS;
}

VYLAN_RESULT FakeBus::read(VYLAN_HANDLE handle, CMSG* frames, int32_t* count)
{
    Handle* state = find(handle);
    if (!state) {
        return VYLAN_INVALID_HANDLE;
    }
    if (state->queue.empty()) {
        elapsedMs_ += state->rxTimeout;
        *count = 0;
        return VYLAN_RX_TIMEOUT;
    }
    // With readLimit 2, a count of 5 and 4 queued frames, this read returns 2 and leaves 2 for the
    // next one.
    if (readLimit > 0) {
        *count = std::min(*count, readLimit);
    }
    return take(handle, frames, count);
}

VYLAN_RESULT FakeBus::ioctl(VYLAN_HANDLE handle, uint32_t command, void* argument)
{
    Handle* state = find(handle);
    if (!state) {
        return VYLAN_INVALID_HANDLE;
    }
    // The argument is dereferenced for these commands only; for others it may be null or point to
    // a record, and 0 is logged.
    const bool takesValue = command == VYLAN_IOCTL_SET_29BIT_MASK || command == VYLAN_IOCTL_SET_RX_TIMEOUT ||
                            command == VYLAN_IOCTL_SET_TX_TIMEOUT || command == VYLAN_IOCTL_AUTOANSWER_ID;
    const int64_t value = takesValue ? *static_cast<const int32_t*>(argument) : 0;
    ioctls_.push_back({handle, command, value});
    // A preset result skips the effect below, so a flush with a preset leaves the queue as it was.
    // The call is already logged.
    if (auto it = ioctlResults.find(command); it != ioctlResults.end()) {
        return it->second;
    }
    switch (command) {
    case VYLAN_IOCTL_FLUSH_RX_FIFO:
        state->queue.clear();
        break;
    case VYLAN_IOCTL_SET_RX_TIMEOUT:
        state->rxTimeout = static_cast<int32_t>(value);
        break;
    default:
        break;
    }
    return VYLAN_SUCCESS;
}

}  // namespace test
}  // namespace obexa
