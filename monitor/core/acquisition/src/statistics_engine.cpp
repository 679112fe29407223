/*
 * Keeps the bus statistics of one net: counters, rates, bus load and controller data. When the
 * driver supplies statistics, a poll thread reads them about every 500 ms, turns counter
 * differences into rates and fills snapshot_; otherwise CountFrames adds up received frames and
 * estimateLoad makes a rough load from them. online_ selects between the two. Start has to precede
 * StartPolling, and Close lets the thread idle while Stop ends it. Locks nest in the order
 * pollLock_, graphLock_, lock_.
 */
#include "acquisition/statistics_engine.h"

#include "processing/bitrate_table.h"
#include "processing/interface_texts.h"
#include "processing/log_records.h"
#include "win/clock.h"
#include "win/priority.h"
#include "win/thread_message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(500);
constexpr std::uint32_t kLinMode = 0x08000000;
constexpr std::uint32_t kFdOpenMode = 0x40000;
constexpr std::uint32_t kDarFeature = 0x80000;
constexpr int kFirstSnapshotPolls = 300;
constexpr std::uint8_t kNoController = 0xFF;
// Each poll's canTake loop stops after this many events, so a call that
// keeps failing with a frame cannot hold the poll thread.
constexpr int kEventsPerPoll = 1000;

double limitLoad(double load)
{
    return std::min(load, 100.0);
}

// Bytes 0..79 of the snapshot are the driver's record, 80..83 the controller state.
void copyDriverRecords(processing::StatisticsSnapshot& snapshot, const CAN_BUS_STATISTIC& record,
                       const CAN_CTRL_STATE& state)
{
    // The rates, totalFrames, peakBusLoad and the poll times are not touched; the callers fill
    // them. lock_ has to be held, since the target is the shared snapshot_.
    snapshot.timestamp = record.timestamp;
    snapshot.rxStdData = record.rx_std_data;
    snapshot.rxStdRtr = record.rx_std_rtr;
    snapshot.rxExtData = record.rx_ext_data;
    snapshot.rxExtRtr = record.rx_ext_rtr;
    snapshot.txStdData = record.tx_std_data;
    snapshot.txStdRtr = record.tx_std_rtr;
    snapshot.txExtData = record.tx_ext_data;
    snapshot.txExtRtr = record.tx_ext_rtr;
    snapshot.controllerOverruns = record.ctrl_ovr;
    snapshot.fifoOverruns = record.fifo_ovr;
    snapshot.errorFrames = record.err_frames;
    snapshot.rxDataBytes = record.rx_bytes;
    snapshot.txDataBytes = record.tx_bytes;
    snapshot.abortedFrames = record.aborted_frames;
    snapshot.rxFdFrames = record.rx_fd_frames;
    snapshot.txFdFrames = record.tx_fd_frames;
    snapshot.bitCount = record.bit_count;
    snapshot.rxErrorCounter = state.rcv_err_counter;
    snapshot.txErrorCounter = state.xmit_err_counter;
    snapshot.controllerStatus = state.status;
    snapshot.controllerType = state.ctrl_type;
}

}  // namespace

double PushWindowSum(std::uint32_t value, std::uint32_t* window, std::size_t n)
{
    // The newest value goes to index 0 and the oldest falls out: pushing 10 into {4, 3, 2, 1}
    // leaves {10, 4, 3, 2} and returns 19. n has to be at least 1.
    std::move_backward(window, window + n - 1, window + n);
    window[0] = value;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(window[i]);
    return sum;
}

double PushWindowSumReal(double value, double* window, std::size_t n)
{
    // Same shift for real values; poll uses it for the interval lengths, whose sum divides the sum
    // of counts from a window of the same length.
    std::move_backward(window, window + n - 1, window + n);
    window[0] = value;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += window[i];
    return sum;
}

CStatisticsEngine::CStatisticsEngine(const NetEntryPoints& vylan) : vylan_(vylan)
{
    ClearState();
}

CStatisticsEngine::~CStatisticsEngine()
{
    Stop(std::chrono::milliseconds::max());
}

std::uint32_t CStatisticsEngine::nowSeconds() const
{
    return std::uint32_t(std::time(nullptr));
}

std::string CStatisticsEngine::ControllerText() const
{
    std::lock_guard guard(lock_);
    return controllerText_;
}

std::string CStatisticsEngine::SerialText() const
{
    std::lock_guard guard(lock_);
    return serialText_;
}

BitrateDetails CStatisticsEngine::Details() const
{
    std::lock_guard guard(lock_);
    return details_;
}

BitrateSettingRecord CStatisticsEngine::BitrateSetting() const
{
    std::lock_guard guard(lock_);
    return setting_;
}

void CStatisticsEngine::ClearState()
{
    std::lock_guard guard(lock_);
    details_ = BitrateDetails{};
    details_.valid = -1;
    setting_ = BitrateSettingRecord{};
    snapshot_ = processing::StatisticsSnapshot{};
    controllerStatus_ = 0;
    detailsValid_ = false;
    controllerType_ = kNoController;
    controllerClock_ = 0;
    serialNumber_ = 0;
    controllerText_.clear();
    serialText_.clear();
    darValue_ = 0;
}

void CStatisticsEngine::ResetCounters()
{
    lostFrames_ = 0;
    fifoOverruns_ = 0;
    controllerOverruns_ = 0;
    controllerStatus_ = 0;
    frames11_ = frames29_ = dataBytes_ = 0;
    // Totals and their previous values go to zero together; otherwise the first unsigned
    // difference in estimateLoad would be huge.
    previous11_ = previous29_ = previousBytes_ = 0;
    softwareLoad_ = {};
    softwareRate_ = {};
    graphBusLoad_ = 0;
    graphFrameRate_ = 0;
}

bool CStatisticsEngine::Start(std::int32_t net, const NetFacts& facts)
{
    facts_ = facts;
    ResetCounters();
    nominalRate_ = 0;
    bitrateChangedIntake_ = false;
    previousBits_ = 0;
    previousTimestamp_ = 0;
    // With restart_ set, the first poll only stores the counters as the base for differences, so
    // the previous values not cleared here do no harm.
    restart_ = true;
    backwardsCount_ = 0;

    ClearState();
    {
        std::lock_guard guard(lock_);
        changed_ = false;
        serialText_ = "n/a";
    }
    stateQuery_ = false;
    const std::uint32_t mode = (facts.linMode ? kLinMode : 0) | (facts.fdMode ? kFdOpenMode : 0);
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    // A failed open is not fatal: the engine goes on without a handle, and the load comes from the
    // frames passed to CountFrames.
    if (vylan_.canOpen(net, mode, 1, 20, 0, 0, &handle) != VYLAN_SUCCESS)
        handle = VYLAN_NO_HANDLE;
    handle_ = handle;

    CAN_CTRL_STATE state{};
    std::uint8_t type = kNoController;
    if (handle != VYLAN_NO_HANDLE) {
        if (vylan_.canIoctl(handle, VYLAN_IOCTL_GET_CTRL_STATUS, &state) == VYLAN_SUCCESS) {
            stateQuery_ = true;
            type = state.ctrl_type;
            std::lock_guard guard(lock_);
            controllerText_ = processing::ControllerTypeName(state.ctrl_type);
        }
        std::uint32_t serial = 0;
        if (vylan_.canIoctl(handle, VYLAN_IOCTL_GET_SERIAL, &serial) == VYLAN_SUCCESS && serial != 0) {
            serialNumber_ = serial;
            // The top two groups of four bits become letters and the low 24 bits a decimal number:
            // 0x12000123 gives BC000291.
            char text[32];
            std::snprintf(text, sizeof text, "%c%c%06ld", 'A' + int(serial >> 28), 'A' + int((serial >> 24) & 0xF),
                          long(serial & 0xFFFFFF));
            std::lock_guard guard(lock_);
            serialText_ = text;
        }
    }
    controllerType_ = type;
    if (handle != VYLAN_NO_HANDLE) {
        readBitrateSetting(false);
        if (!readDetails()) {
            nominalRate_ = 0;
            detailsValid_ = false;
        } else {
            std::lock_guard guard(lock_);
            if (controllerText_.empty()) {
                BitrateDetails again{};
                if (vylan_.canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &again) == VYLAN_SUCCESS)
                    controllerText_ = processing::ControllerTypeName(again.ctrl_type);
            }
        }
    }

    CAN_BUS_STATISTIC record{};
    // Driver statistics need all of these at once. poll turns time stamps into seconds with the
    // frequency, so a net without one falls back to estimation, and the last test is a real read
    // of the record.
    bool available = !facts.linMode && handle != VYLAN_NO_HANDLE && facts.netOpen &&
                     (facts.features & VYLAN_FEATURE_BUS_STATISTIC) && facts.hwTimestamps &&
                     facts.timestampFrequency != 0 &&
                     vylan_.canIoctl(handle, VYLAN_IOCTL_GET_BUS_STATISTIC, &record) == VYLAN_SUCCESS;
    // A handle without statistics is still kept when it gave bitrate details, because
    // updateBitrate reads through it later.
    if (!available && !detailsValid_ && handle != VYLAN_NO_HANDLE) {
        vylan_.canClose(handle);
        handle_ = VYLAN_NO_HANDLE;
    }
    if (available) {
        // The poll thread takes these events from this handle: one makes it read the bitrate
        // again, the other, with length 0, resets the statistics.
        vylan_.canIdAdd(handle, VYLAN_EV_BAUD_CHANGE);
        vylan_.canIdAdd(handle, VYLAN_EV_BUSLOAD);
    }
    online_ = available;
    available_ = available;
    tdcQuery_ = available && !facts.linMode && (facts.features & VYLAN_FEATURE_CAN_FD);
    {
        std::lock_guard guard(lock_);
        if (controllerText_.empty())
            controllerText_ = "n/a";
        if (available) {
            copyDriverRecords(snapshot_, record, state);
            snapshot_.totalFrames =
                std::uint32_t(record.rx_std_data + record.rx_std_rtr + record.rx_ext_data + record.rx_ext_rtr +
                              record.tx_std_data + record.tx_std_rtr + record.tx_ext_data + record.tx_ext_rtr);
            fifoOverruns_ = record.fifo_ovr;
            controllerOverruns_ = record.ctrl_ovr;
            controllerStatus_ = state.status;
        }
        snapshot_.peakBusLoad = 0;
        // A lastPollTime of 0 means that no poll has filled the snapshot yet; StartPolling waits
        // for it to change.
        snapshot_.beginTime = 0;
        snapshot_.lastPollTime = 0;
    }
    notificationCounter_ = 0;
    pollingActive_ = true;
    return available;
}

void CStatisticsEngine::StartPolling()
{
    if (!pollingActive_)
        return;
    // After Close the thread is still there, waiting on timer_, so a new run reuses it.
    if (!thread_.joinable())
        thread_ = std::thread([this] { pollThread(); });
    {
        std::lock_guard guard(timerLock_);
        timerRunning_ = true;
        tick_ = true;
    }
    timer_.notify_one();
    // Gives the first poll about 3 s to fill the snapshot; a failed poll clears online_ and ends
    // the wait early.
    for (int i = 0; i < kFirstSnapshotPolls && online_; ++i) {
        {
            std::lock_guard guard(lock_);
            if (snapshot_.lastPollTime != 0)
                break;
        }
        win::Sleep(10);
    }
}

void CStatisticsEngine::clearRatesLocked()
{
    snapshot_.bitsPerSecond = 0;
    snapshot_.busLoad = 0;
    snapshot_.framesPerSecond = 0;
    snapshot_.errorFramesPerSecond = 0;
    snapshot_.framesPerSecondByKind = {};
    snapshot_.fdFramesPerSecond = {};
    snapshot_.dataBytesPerSecond = {};
    // The count windows and the time windows have to be emptied together: old counts over a new,
    // short time would give far too high rates. Totals and peakBusLoad stay. The caller holds
    // lock_.
    framesWindow_ = bitsWindow_ = graphBitsWindow_ = errorWindow_ = {};
    kindWindows_ = {};
    byteWindows_ = {};
    time4_ = {};
    time3_ = {};
}

void CStatisticsEngine::Close()
{
    // The flags go down before pollLock_ is taken, so a poll still reading from the driver drops
    // its results once the reads return.
    pollingActive_ = false;
    online_ = false;
    {
        std::lock_guard guard(timerLock_);
        timerRunning_ = false;
    }
    // The poll thread may be inside a poll: the handle closes under the
    // poll's own lock so that no read runs on a closed handle.
    std::lock_guard pollGuard(pollLock_);
    const VYLAN_HANDLE handle = handle_.exchange(VYLAN_NO_HANDLE);
    if (handle != VYLAN_NO_HANDLE)
        vylan_.canClose(handle);
    {
        std::lock_guard guard(lock_);
        clearRatesLocked();
    }
    if (notify)
        notify();
}

bool CStatisticsEngine::Stop(std::chrono::milliseconds limit)
{
    running_ = false;
    Close();
    {
        std::lock_guard guard(timerLock_);
        tick_ = true;
    }
    timer_.notify_all();
    bool ended = true;
    if (thread_.joinable()) {
        std::unique_lock guard(endLock_);
        ended = ended_.wait_for(guard, limit, [this] { return threadEnded_; });
        guard.unlock();
        if (ended)
            thread_.join();
        else
            thread_.detach();
    }
    // State is cleared only when the thread has ended. After a timeout the detached thread still
    // uses this object, which then has to stay alive.
    if (ended)
        ClearState();
    return ended;
}

void CStatisticsEngine::pollThread()
{
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_HIGHEST);
    lastTick_ = win::GetTickCount();
    while (running_) {
        {
            std::unique_lock guard(timerLock_);
            // While the timer runs, the wait ends after 500 ms or on tick_; otherwise it lasts
            // until StartPolling or Stop.
            if (timerRunning_)
                timer_.wait_for(guard, kPollPeriod, [this] { return tick_ || !running_; });
            else
                timer_.wait(guard, [this] { return tick_ || !running_ || timerRunning_; });
            tick_ = false;
            if (!timerRunning_)
                continue;
        }
        if (!running_)
            break;
        std::lock_guard pollGuard(pollLock_);
        const std::uint32_t now = win::GetTickCount();
        if (!online_ && pollingActive_) {
            // The first pass after a restart only sets the time base, so that the next estimate
            // has a known interval.
            if (!restart_)
                estimateLoad(now - lastTick_);
            lastTick_ = now;
            restart_ = false;
            continue;
        }
        lastTick_ = now;
        const VYLAN_HANDLE handle = handle_;
        if (!online_ || handle == VYLAN_NO_HANDLE)
            continue;
        bool bitrateChange = false;
        for (int i = 0; i < kEventsPerPoll && online_ && running_; ++i) {
            CMSG event{};
            std::int32_t count = 1;
            if (vylan_.canTake(handle, &event, &count) != VYLAN_SUCCESS || count == 0)
                break;
            if (event.id == VYLAN_EV_BAUD_CHANGE) {
                // Bits counted at the old rate must not be weighed against the new one, so the
                // next poll starts from a fresh base.
                restart_ = true;
                backwardsCount_ = 0;
                bitrateChange = true;
            } else if (event.id == VYLAN_EV_BUSLOAD && (event.len & 0x0F) == 0) {
                resetRequested_ = true;
            }
        }
        if (bitrateChange) {
            updateBitrate();
            bitrateChangedWindow_ = true;
            bitrateChangedIntake_ = true;
        }
        // poll can itself ask for a reset when the bit count runs backwards; the loop then resets
        // and polls again at once, with restart_ set, to take a new base.
        do {
            if (resetRequested_.exchange(false)) {
                std::lock_guard guard(lock_);
                resetStatisticsLocked();
            }
            poll();
        } while (online_ && running_ && resetRequested_);
        restart_ = false;
    }
    std::lock_guard guard(endLock_);
    threadEnded_ = true;
    ended_.notify_all();
}

void CStatisticsEngine::poll()
{
    const VYLAN_HANDLE handle = handle_;
    CAN_BUS_STATISTIC record{};
    CAN_CTRL_STATE state{0, 0, 0, kNoController};
    bool ok = vylan_.canIoctl(handle, VYLAN_IOCTL_GET_BUS_STATISTIC, &record) == VYLAN_SUCCESS;
    if (ok && stateQuery_)
        ok = vylan_.canIoctl(handle, VYLAN_IOCTL_GET_CTRL_STATUS, &state) == VYLAN_SUCCESS;
    std::uint32_t tdc = 0;
    if (ok && tdcQuery_)
        vylan_.canIoctl(handle, VYLAN_IOCTL_GET_TDC, &tdc);
    // Close or Stop may have been called during the driver reads; the results are then dropped.
    if (!online_ || !running_)
        return;
    if (!ok) {
        // Later ticks use estimateLoad, and CountFrames starts to count, since both go by online_.
        online_ = false;
        return;
    }

    bool takeValues = false;
    std::uint64_t bitCount = record.bit_count;
    // The order matters: received and transmitted alternate, entries 0 to 7 are frame kinds, 8 and
    // 9 FD frames, 10 and 11 data bytes. feedGraph and the loop below rely on these positions.
    const std::uint32_t followed[12] = {record.rx_std_data,  record.tx_std_data,  record.rx_std_rtr, record.tx_std_rtr,
                                        record.rx_ext_data,  record.tx_ext_data,  record.rx_ext_rtr, record.tx_ext_rtr,
                                        record.rx_fd_frames, record.tx_fd_frames, record.rx_bytes,   record.tx_bytes};
    double busLoad = 0;
    {
        std::lock_guard guard(lock_);
        fifoOverruns_ = record.fifo_ovr;
        controllerOverruns_ = record.ctrl_ovr;
        controllerStatus_ = state.status;
        copyDriverRecords(snapshot_, record, state);
        if (tdcQuery_)
            snapshot_.transceiverDelayCompensation = tdc;
        snapshot_.lastPollTime = nowSeconds();
        const std::uint32_t total = record.rx_std_data + record.rx_std_rtr + record.rx_ext_data + record.rx_ext_rtr +
                                    record.tx_std_data + record.tx_std_rtr + record.tx_ext_data + record.tx_ext_rtr;
        snapshot_.totalFrames = total;

        if (restart_) {
            takeValues = true;
        } else {
            if (bitCount < previousBits_) {
                // A bit count that falls back counts as zero new bits, since the unsigned
                // difference would otherwise be huge. The sixth such poll requests a reset, which
                // takes the lower count as the new base.
                bitCount = previousBits_;
                if (++backwardsCount_ > 5) {
                    backwardsCount_ = 0;
                    resetRequested_ = true;
                }
            }
            // Time stamp ticks become seconds. The signed cast makes a clock that went back give a
            // negative dt, which the test below rejects together with a total that shrank.
            const double dt = double(std::int64_t(record.timestamp - previousTimestamp_)) /
                              double(facts_.timestampFrequency ? facts_.timestampFrequency : 1);
            if (previousTimestamp_ != 0 && total >= previousTotal_ && dt > 0) {
                takeValues = true;
                const double t4 = PushWindowSumReal(dt, time4_.data(), 4);
                const double t3 = PushWindowSumReal(dt, time3_.data(), 3);
                const std::uint32_t bits = std::uint32_t(bitCount - previousBits_);
                // Four polls of 125000 bits in 0.5 s each give 500000 bits over 2 s, or 250000
                // bit/s; at a nominal 500 kbit/s that is a busLoad of 50.
                snapshot_.bitsPerSecond = PushWindowSum(bits, bitsWindow_.data(), 4) / t4;
                const double rate = nominalRate_;
                if (rate != 0) {
                    snapshot_.busLoad = limitLoad(snapshot_.bitsPerSecond / (rate * 1000) * 100);
                    // single is the load of the last interval alone, so peakBusLoad catches short
                    // peaks that the four-poll average flattens.
                    const double single = limitLoad(double(bits) / dt / (rate * 1000) * 100);
                    if (single > snapshot_.peakBusLoad)
                        snapshot_.peakBusLoad = single;
                    double graph = PushWindowSum(bits, graphBitsWindow_.data(), 4) / t4 / (rate * 1000) * 100;
                    // A sudden rise moves the graph halfway at once. At 500 kbit/s and a dt of 0.5
                    // s, an average of 20 and a single load of 60 give 40, and the window is
                    // filled with 500 * 40 * 0.5 * 10 = 100000 bits, which is just what 40 percent
                    // makes in that interval.
                    if (single - graph > 12) {
                        graph = (graph + single) * 0.5;
                        graphBitsWindow_.fill(std::uint32_t(rate * graph * dt * 10));
                    }
                    graphBusLoad_ = graph > 99.9 ? 100.0 : graph;
                } else {
                    snapshot_.busLoad = -1;
                    graphBusLoad_ = 0;
                }
                snapshot_.framesPerSecond =
                    PushWindowSum(std::uint32_t(total - previousTotal_), framesWindow_.data(), 4) / t4;
                graphFrameRate_ = snapshot_.framesPerSecond;
                snapshot_.errorFramesPerSecond =
                    PushWindowSum(std::uint32_t(record.err_frames - previousErrors_), errorWindow_.data(), 4) / t4;
                // Kinds and FD frames use three-poll windows over t3, data bytes four-poll windows
                // over t4; mixing them up would falsify the rate. The unsigned deltas stay right
                // across one wrap of a counter.
                for (int i = 0; i < 12; ++i) {
                    const std::uint32_t delta = followed[i] - previousFollowed_[std::size_t(i)];
                    if (i < 8)
                        snapshot_.framesPerSecondByKind[std::size_t(i)] =
                            PushWindowSum(delta, kindWindows_[std::size_t(i)].data(), 3) / t3;
                    else if (i < 10)
                        snapshot_.fdFramesPerSecond[std::size_t(i - 8)] =
                            PushWindowSum(delta, kindWindows_[std::size_t(i)].data(), 3) / t3;
                    else
                        snapshot_.dataBytesPerSecond[std::size_t(i - 10)] =
                            PushWindowSum(delta, byteWindows_[std::size_t(i - 10)].data(), 4) / t4;
                }
            }
        }
        busLoad = snapshot_.busLoad;
    }
    // A rejected poll leaves the base alone, so its counts go into the next accepted difference.
    if (takeValues) {
        previousBits_ = bitCount;
        previousTimestamp_ = record.timestamp;
        previousTotal_ = snapshot_.totalFrames;
        previousErrors_ = record.err_frames;
        std::copy(std::begin(followed), std::end(followed), previousFollowed_.begin());
    }
    feedGraph();
    if (notificationArmed && notify) {
        const bool significant = state.status != lastNotifiedStatus_ || busLoad > lastNotifiedLoad_ + 8 ||
                                 (lastNotifiedLoad_ < 0.01 && busLoad > 0.1);
        lastNotifiedStatus_ = state.status;
        lastNotifiedLoad_ = busLoad;
        // The counter steps on each armed poll, so every second one notifies; a status change or a
        // load more than 8 points higher, such as 29 after 20, does so at once. notificationArmed
        // has to be set again before the next call.
        if ((notificationCounter_++ % 2) == 0 || significant) {
            notificationArmed = false;
            notify();
        }
    }
}

bool CStatisticsEngine::AttachGraph(GraphSampleSink* sink)
{
    std::lock_guard guard(graphLock_);
    if (graph_ && graph_ != sink)
        return false;
    graph_ = sink;
    return true;
}

bool CStatisticsEngine::DetachGraph(GraphSampleSink* sink)
{
    // feedGraph holds graphLock_ during AddSample, so once this returns true the sink gets no more
    // samples and can be destroyed.
    std::lock_guard guard(graphLock_);
    if (graph_ != sink)
        return false;
    graph_ = nullptr;
    return true;
}

// The kinds of frames come in pairs: received, then transmitted.
void CStatisticsEngine::feedGraph()
{
    std::lock_guard graphGuard(graphLock_);
    if (!graph_)
        return;
    GraphSampleInput input;
    {
        std::lock_guard guard(lock_);
        // Pair 1, for example, takes entry 2 as received and entry 3 as transmitted standard RTR
        // frames.
        for (std::size_t pair = 0; pair < 4; ++pair) {
            input.receivedRates[pair] = snapshot_.framesPerSecondByKind[2 * pair];
            input.transmittedRates[pair] = snapshot_.framesPerSecondByKind[2 * pair + 1];
        }
    }
    input.busLoad = graphBusLoad_;
    input.nominalKbit = nominalRate_;
    graph_->AddSample(input);
}

void CStatisticsEngine::resetStatisticsLocked()
{
    snapshot_.totalFrames = 0;
    snapshot_.peakBusLoad = 0;
    clearRatesLocked();
    restart_ = true;
    backwardsCount_ = 0;
    snapshot_.beginTime = nowSeconds();
    snapshot_.lastPollTime = 0;
    changed_ = true;
    // The caller holds lock_, and notify runs under it, so the callback must not wait for a thread
    // that needs lock_.
    if (notify)
        notify();
}

void CStatisticsEngine::ResetDriverStatistics()
{
    // pollLock_ keeps a poll from running between the driver call and the reset of the engine's
    // own figures.
    std::lock_guard pollGuard(pollLock_);
    const VYLAN_HANDLE handle = handle_;
    if (handle != VYLAN_NO_HANDLE)
        vylan_.canIoctl(handle, VYLAN_IOCTL_GET_BUS_STATISTIC, nullptr);
    std::lock_guard guard(lock_);
    resetStatisticsLocked();
}

void CStatisticsEngine::GetSnapshot(processing::StatisticsSnapshot* destination)
{
    if (!destination)
        return;
    std::lock_guard guard(lock_);
    *destination = snapshot_;
}

bool CStatisticsEngine::TakeChangedFlag()
{
    std::lock_guard guard(lock_);
    return std::exchange(changed_, false);
}

void CStatisticsEngine::SetBitrateValues(double nominalKbit)
{
    // The value is in kbit/s; once the driver has given details, its own rate wins and this call
    // does nothing.
    if (!detailsValid_)
        nominalRate_ = nominalKbit;
}

bool CStatisticsEngine::readDetails()
{
    BitrateDetails details{};
    if (vylan_.canIoctl(handle_, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) != VYLAN_SUCCESS) {
        nominalRate_ = 0;
        return false;
    }
    {
        std::lock_guard guard(lock_);
        details_ = details;
    }
    controllerClock_ = details.clock;
    nominalRate_ = details.rate * 0.001;
    detailsValid_ = true;
    return true;
}

void CStatisticsEngine::readBitrateSetting(bool withDar)
{
    BitrateSettingRecord setting{};
    // canGetBaudrateX may be null in the entry points; then, or when it fails, a 32-bit word is
    // read and decoded instead. If that fails too, setting_ becomes an empty record.
    bool read = vylan_.canGetBaudrateX && vylan_.canGetBaudrateX(handle_, &setting) == VYLAN_SUCCESS;
    if (read && withDar) {
        std::uint32_t dar = 0;
        if (vylan_.canIoctl(handle_, VYLAN_IOCTL_GET_DAR_MODE, &dar) == VYLAN_SUCCESS)
            darValue_ = dar;
    }
    if (!read) {
        std::uint32_t word = 0;
        if (vylan_.canGetBaudrate(handle_, &word) == VYLAN_SUCCESS)
            processing::DecodeBitrateSetting(word, &setting);
    }
    std::lock_guard guard(lock_);
    setting_ = setting;
}

void CStatisticsEngine::updateBitrate()
{
    // Runs on the poll thread and, offline, on the thread calling CountFrames. Without a handle
    // the nominal rate stays as SetBitrateValues left it.
    if (handle_ == VYLAN_NO_HANDLE)
        return;
    readBitrateSetting((facts_.infoFeatures & kDarFeature) != 0);
    if (!readDetails())
        nominalRate_ = 0;
}

void CStatisticsEngine::CountFrames(std::uint32_t recordSize, std::uint8_t* records, std::uint32_t count,
                                    bool suppressBitrateEvents, const FrameTimeRecord* times)
{
    // Online, the driver's counters supply these figures and poll stores them, so only msg_lost is
    // summed in both cases.
    const bool offline = !online_;
    std::uint32_t lost = 0, frames11 = 0, frames29 = 0, bytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* record = reinterpret_cast<CMSG*>(records + std::size_t(i) * recordSize);
        // The FD flag has to be read before the mask, which keeps just the low five bits and
        // changes the caller's record.
        const bool fd = record->len & VYLAN_LEN_FD;
        record->len &= 0x1F;
        const std::uint32_t id = std::uint32_t(record->id);
        if (id & std::uint32_t(VYLAN_EV_BASE)) {
            if (offline && record->id == VYLAN_EV_CAN_ERROR) {
                controllerStatus_ = record->data[1];
                controllerOverruns_ += record->data[3];
                fifoOverruns_ += record->data[5];
            } else if (offline && record->id == VYLAN_EV_BAUD_CHANGE && !suppressBitrateEvents) {
                std::uint32_t word = 0;
                std::memcpy(&word, record->data, sizeof word);
                if (word != VYLAN_BAUD_FD) {
                    updateBitrate();
                    bitrateChangedWindow_ = true;
                    bitrateChangedIntake_ = true;
                }
            }
        } else if (offline) {
            if (id & std::uint32_t(VYLAN_IDFLAG_29BIT))
                ++frames29;
            else
                ++frames11;
            // Data bytes, not the length code: a CAN FD frame of code 15 carries 64.
            if (times)
                bytes += FrameDataLength(times[i]);
            else if (fd)
                bytes += processing::canFdDataLength(record->len & 0x0F);
            else if (!(record->len & VYLAN_LEN_RTR))
                bytes += record->len & 0x0F;
        }
        lost += record->msg_lost;
    }
    lostFrames_ += lost;
    frames11_ += frames11;
    frames29_ += frames29;
    dataBytes_ += bytes;
}

void CStatisticsEngine::estimateLoad(std::uint32_t milliseconds)
{
    const std::uint32_t now11 = frames11_, now29 = frames29_, nowBytes = dataBytes_;
    const std::uint32_t new11 = now11 - previous11_, new29 = now29 - previous29_, newBytes = nowBytes - previousBytes_;
    // The base moves on before the early return, so frames that came while no rate was known do
    // not pile up into the next estimate.
    previous11_ = now11;
    previous29_ = now29;
    previousBytes_ = nowBytes;
    const double rate = nominalRate_;
    if (milliseconds == 0 || rate == 0)
        return;
    // Assumes 67 bits for a 29-bit frame, 47 for an 11-bit one and 8 for each data byte; bits per
    // millisecond equal kbit/s. 1000 11-bit frames of 8 bytes in 500 ms are 111000 bits, at 500
    // kbit/s a load of 44.4 percent.
    const double load = (67.0 * new29 + 47.0 * new11 + 8.0 * newBytes) * 100 / milliseconds / rate;
    std::move_backward(softwareLoad_.begin(), softwareLoad_.end() - 1, softwareLoad_.end());
    softwareLoad_[0] = load;
    double average = (softwareLoad_[0] + softwareLoad_[1] + softwareLoad_[2] + softwareLoad_[3]) * 0.25;
    // As in poll, a jump goes halfway at once: 60 after four values of 20 averages 30, so 45 is
    // taken and fills the window.
    if (load - average > 12) {
        average = (average + load) * 0.5;
        softwareLoad_.fill(average);
    }
    graphBusLoad_ = average > 99.9 ? 100.0 : average;
    const std::uint32_t framesPerSecond = std::uint32_t(double(new11 + new29) * 1000 / milliseconds);
    std::move_backward(softwareRate_.begin(), softwareRate_.end() - 1, softwareRate_.end());
    softwareRate_[0] = framesPerSecond;
    graphFrameRate_ = (double(softwareRate_[0]) + softwareRate_[1] + softwareRate_[2] + softwareRate_[3]) * 0.25;
}
