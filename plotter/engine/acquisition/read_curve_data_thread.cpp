/*
 * Reads the frames of one CAN net on a worker thread and hands each to the channels registered for
 * its identifier. openNet opens the handle, sets the bit rate, picks the time source and enables
 * the identifiers; start then launches the reader, and stop ends it by closing the handle.
 * Channels have to be added before the start, because the reader walks curves_ without a lock and
 * only the push into a channel is guarded.
 */
#include "acquisition/read_curve_data_thread.h"

#include <QCoreApplication>
#include <QDebug>

#include <chrono>
#include <thread>

#include "acquisition/driver_entries.h"
#include "acquisition/run_clock.h"
#include "curves/curve_channel.h"
#include "curves/dlc_table.h"

namespace {

constexpr std::int32_t kReceiveQueue = 16383;
constexpr std::int32_t kReadBatch = 16383;
constexpr std::int64_t kPcClockFrequency = 100000;  // 10 µs ticks
// Closing the handle ends a blocked read at once; the bound only keeps a
// broken driver from hanging the caller.
constexpr auto kStopWait = std::chrono::seconds(20);

QString translated(const char* text)
{
    return QCoreApplication::translate("ReadCurveDataThread", text);
}

QString hex8(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

}  // namespace

ReadCurveDataThread::ReadCurveDataThread(int net) : net_(net)
{ }

ReadCurveDataThread::~ReadCurveDataThread()
{
    // Owners keep a thread that did not end (stopAllAcquisition does);
    // one that still runs here can only be let go.
    if (!stop())
        thread_.detach();
}

// A null channel or one of another net is ignored. The key keeps the 29-bit flag, since deliver
// looks up the driver's id unchanged. The last channel accepted decides the bit rate of the whole
// net.
void ReadCurveDataThread::addCurve(const std::shared_ptr<CurveChannel>& channel)
{
    if (!channel || channel->net() != net_)
        return;
    curves_[channel->canId()].push_back(channel);
    bitrate_ = channel->bitrate();
}

// Returns at once when the handle is already open, so a caller can open first to collect the error
// text and call start afterwards. A failed step closes the handle again, which is how start learns
// of it.
bool ReadCurveDataThread::openNet(QString& errorText)
{
    if (isRunning())
        stop();
    if (handle_ >= 0)
        return true;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    // CAN FD is tried only when canReadX exists to read its frames; if that open is refused, the
    // net is opened in plain mode.
    canFd_ = optionalDriverEntries().canReadX &&
             canOpen(net_, VYLAN_MODE_FD, 1, kReceiveQueue, 0, 0, &handle) == VYLAN_SUCCESS;
    if (!canFd_ && canOpen(net_, 0, 1, kReceiveQueue, 0, 0, &handle) != VYLAN_SUCCESS) {
        errorText += translated("Cannot open CAN net %1.").arg(net_);
        return false;
    }
    // Stored before the setup steps, which all work on handle_.
    handle_ = handle;
    bool ok = true;
    setBitrate(errorText, ok);
    chooseTimestampMode();
    enableIdentifiers(errorText, ok);
    if (!ok)
        closeNet();
    return ok;
}

// An unset bit rate leaves the net's present one alone. If the net has none, a message is added
// but ok stays true, so opening goes on.
void ReadCurveDataThread::setBitrate(QString& errorText, bool& ok)
{
    const VYLAN_HANDLE handle = handle_;
    if (!bitrate_.isValid()) {
        std::uint32_t word = 0;
        if (canGetBaudrate(handle, &word) != VYLAN_SUCCESS || word == VYLAN_NO_BAUDRATE)
            errorText += translated("\nCAN net %2 is not on bus - no default bitrate!").arg(net_);
        return;
    }
    if (!bitrate_.needsExtendedSet()) {
        const VYLAN_RESULT e = canSetBaudrate(handle, bitrate_.vylanBaud());
        if (e != VYLAN_SUCCESS) {
            errorText += translated("Bitrate setting \"%1\" (%2 - hex: $%3)\nfailed on CAN net %4 with error hex: $%5.")
                             .arg(bitrate_.name(), bitrate_.description(), hex8(bitrate_.vylanBaud()))
                             .arg(net_)
                             .arg(hex8(e));
            ok = false;
        }
        return;
    }
    const PFN_canSetBaudrateX setX = optionalDriverEntries().canSetBaudrateX;
    if (!setX) {
        errorText +=
            translated("Bitrate setting \"%1\" (%2)\non CAN net %3 with error: canSetBaudrateX missing (outdated "
                       "vylan.dll)")
                .arg(bitrate_.name(), bitrate_.description())
                .arg(net_);
        ok = false;
        return;
    }
    const VYLAN_RESULT e = setX(handle, bitrate_.extendedRecord());
    if (e != VYLAN_SUCCESS) {
        errorText += translated("Bitrate setting \"%1\" (%2)\nfailed on CAN net %3 with error hex: $%4.")
                         .arg(bitrate_.name(), bitrate_.description())
                         .arg(net_)
                         .arg(hex8(e));
        ok = false;
    }
}

// Driver timestamps are used only if every query succeeds and neither the time nor the frequency
// is 0. Otherwise ticks come from the PC clock, counted from 0. All channels get the same base
// here, before the first frame is pushed.
void ReadCurveDataThread::chooseTimestampMode()
{
    const VYLAN_HANDLE handle = handle_;
    CAN_IF_STATUS status{};
    std::uint64_t now = 0;
    std::uint64_t frequency = 0;
    hardwareTimestamps_ =
        canStatus(handle, &status) == VYLAN_SUCCESS && (status.features & VYLAN_FEATURE_TIMESTAMP) &&
        driverTimestampsUsable() && canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &now) == VYLAN_SUCCESS &&
        canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency) == VYLAN_SUCCESS && now != 0 && frequency != 0;
    if (hardwareTimestamps_) {
        startTicks_ = now;
        frequency_ = std::int64_t(frequency);
    } else {
        // Only readTimestamped uses canReadX; without driver timestamps even a handle opened for
        // FD is read with canRead.
        canFd_ = false;
        startTicks_ = 0;
        frequency_ = kPcClockFrequency;
    }
    for (const auto& channels : curves_)
        for (const auto& channel : channels)
            channel->setTimestampBase(frequency_, startTicks_);
}

// A failed identifier clears ok but does not end the loop, so errorText names every one that
// failed.
void ReadCurveDataThread::enableIdentifiers(QString& errorText, bool& ok)
{
    const VYLAN_HANDLE handle = handle_;
    const PFN_canIdRegionAdd regionAdd = optionalDriverEntries().canIdRegionAdd;
    bool added29 = false;
    for (auto it = curves_.cbegin(); it != curves_.cend(); ++it) {
        const std::uint32_t id = it.key();
        if (id & std::uint32_t(VYLAN_IDFLAG_29BIT)) {
            std::int32_t count = 1;
            if (regionAdd && regionAdd(handle, std::int32_t(id), &count) == VYLAN_SUCCESS && count != 0)
                continue;
            // After canIdAdd has accepted one 29-bit identifier, the further ones that
            // canIdRegionAdd did not take are skipped and count as enabled.
            if (added29)
                continue;
        }
        const VYLAN_RESULT e = canIdAdd(handle, std::int32_t(id));
        if (e == VYLAN_SUCCESS) {
            added29 = added29 || (id & std::uint32_t(VYLAN_IDFLAG_29BIT));
            continue;
        }
        errorText += translated("Enable CAN id (%1 hex.) failed on CAN net %2 with error %3h.")
                         .arg(QString::number(id, 16))
                         .arg(net_)
                         .arg(hex8(e));
        ok = false;
    }
}

void ReadCurveDataThread::start()
{
    if (isRunning())
        return;
    QString ignored;
    openNet(ignored);
    if (handle_ < 0)
        return;
    // Set before the thread exists: its read loops test running_ at once, and stop waits for
    // ended_.
    running_ = true;
    ended_ = false;
    thread_ = std::thread([this] {
        run();
        // Changed under the lock that stop waits with, so the wake-up cannot slip in between its
        // test and its wait.
        std::lock_guard guard(endLock_);
        ended_ = true;
        endSignal_.notify_all();
    });
}

void ReadCurveDataThread::closeNet()
{
    running_ = false;
    // The exchange lets just one caller obtain the open handle, so it is closed once even if
    // closeNet is called again.
    const std::int32_t handle = handle_.exchange(-1);
    if (handle >= 0)
        canClose(handle);
}

bool ReadCurveDataThread::stop()
{
    closeNet();
    if (thread_.joinable()) {
        std::unique_lock lock(endLock_);
        // join has no time limit, so the bounded wait comes first. On a timeout thread_ stays
        // joinable and curves_ stays filled, because the reader may still be using them.
        if (!endSignal_.wait_for(lock, kStopWait, [this] { return ended_; })) {
            qWarning("CAN net %d: the acquisition thread did not end", net_);
            return false;
        }
        lock.unlock();
        thread_.join();
    }
    // A new run needs its curves added again.
    curves_.clear();
    return true;
}

// Seconds since chooseTimestampMode took startTicks_: 2500000 ticks at 1000000 per second give
// 2.5. Without driver timestamps, an open handle or a successful query the result is 0.0.
double ReadCurveDataThread::hardwareTimeNow() const
{
    const VYLAN_HANDLE handle = handle_;
    if (!hardwareTimestamps_ || handle < 0 || frequency_ == 0)
        return 0.0;
    std::uint64_t now = 0;
    if (canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &now) != VYLAN_SUCCESS)
        return 0.0;
    return double(now - startTicks_) / double(frequency_);
}

void ReadCurveDataThread::run()
{
    if (handle_ < 0)
        return;
    if (hardwareTimestamps_)
        readTimestamped();
    else
        readClassic();
}

// Decides after each unsuccessful read whether the loop goes on. A closed handle or a stop request
// ends it; any other result waits 5 ms, so that a failing read does not spin, and then tests
// running_ again.
bool ReadCurveDataThread::keepReading(std::int32_t result)
{
    if (!running_ || result == VYLAN_INVALID_HANDLE || result == VYLAN_HANDLE_FORCED_CLOSE ||
        result == VYLAN_OPERATION_ABORTED)
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return running_;
}

// Frames without data and identifiers without a channel are dropped. Several channels may share an
// identifier; each is locked only for its own push.
void ReadCurveDataThread::deliver(std::uint32_t id, std::uint8_t len, std::uint8_t lost, const std::uint8_t* data,
                                  unsigned capacity, std::uint64_t ticks)
{
    if (lost != 0)
        qDebug("LOST: %d\n", lost);
    // A net opened for CAN FD but read with canRead brings FD lengths in
    // 8-byte records: never read beyond the record.
    const unsigned length = std::min<unsigned>(dlcToDataLength(len), capacity);
    if (length == 0)
        return;
    const auto it = curves_.constFind(id);
    if (it == curves_.cend())
        return;
    for (const auto& channel : *it) {
        std::lock_guard guard(channel->lock());
        channel->push(id, length, data, ticks);
    }
}

void ReadCurveDataThread::readTimestamped()
{
    if (canFd_) {
        std::vector<CMSG_X> frames(kReadBatch);
        const PFN_canReadX readX = optionalDriverEntries().canReadX;
        while (running_) {
            // The read call takes the room in the buffer and gives back the number of frames in
            // the same variable, so it is set anew on every pass.
            std::int32_t count = kReadBatch;
            const VYLAN_RESULT e = readX(handle_, frames.data(), &count, nullptr);
            if (e != VYLAN_SUCCESS) {
                if (!keepReading(std::int32_t(e)))
                    return;
                continue;
            }
            for (std::int32_t i = 0; i < count; ++i) {
                const CMSG_X& f = frames[std::size_t(i)];
                deliver(std::uint32_t(f.id), f.len, f.msg_lost, f.data, sizeof f.data, f.timestamp);
            }
        }
        return;
    }
    std::vector<CMSG_T> frames(kReadBatch);
    const PFN_canReadT readT = optionalDriverEntries().canReadT;
    while (running_) {
        std::int32_t count = kReadBatch;
        const VYLAN_RESULT e = readT(handle_, frames.data(), &count, nullptr);
        if (e != VYLAN_SUCCESS) {
            if (!keepReading(std::int32_t(e)))
                return;
            continue;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const CMSG_T& f = frames[std::size_t(i)];
            deliver(std::uint32_t(f.id), f.len, f.msg_lost, f.data, sizeof f.data, f.timestamp);
        }
    }
}

void ReadCurveDataThread::readClassic()
{
    std::vector<CMSG> frames(kReadBatch);
    while (running_) {
        std::int32_t count = kReadBatch;
        const VYLAN_RESULT e = canRead(handle_, frames.data(), &count, nullptr);
        if (e != VYLAN_SUCCESS) {
            if (!keepReading(std::int32_t(e)))
                return;
            continue;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const CMSG& f = frames[std::size_t(i)];
            // Stamped while unpacking, not on arrival, so the frames of one batch get nearly equal
            // times. 1.5 s after runStart_ gives 150000 ticks.
            const auto ticks = std::uint64_t((elapsedRunSeconds() - runStart_) * double(kPcClockFrequency));
            deliver(std::uint32_t(f.id), f.len, f.msg_lost, f.data, sizeof f.data, ticks);
        }
    }
}
