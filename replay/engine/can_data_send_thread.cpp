/*
 * Plays a list of CAN frames from a worker thread while another thread pauses, stops and polls it.
 * The net is opened and its bit rate checked first, then the play list is set, and only then can
 * sending start. Sending and polling use separate handles, so the bus state can be read apart from
 * the send handle. Pause and stop requests pass under controlLock_; reports from the worker are
 * queued under reportLock_ and reach the window as Qt events through a relay object.
 */
#include "replay/can_data_send_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <QCoreApplication>

#include "replay/frame_timing.h"
#include "replay/play_events.h"
#include "replay/vylan_entries.h"

namespace replay {

namespace {

constexpr int kTransmitQueue = 4094;
constexpr std::uint64_t kLastFrameLimitUs = 50000;
// Both bits must be present before a hardware schedule is accepted.
constexpr std::uint16_t kFeatureHwScheduleBits = 0x400 | 0x008;
// An error count that stays unchanged for longer than this is taken into the base and reads as
// zero again.
constexpr std::int64_t kErrorFrameHoldMs = 20000;

// Pads to eight digits, so 0x1c becomes "0000001C".
QString hex8(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// The relay belongs to the thread that constructs this object, so that thread's event loop must
// run for reports to reach the window.
CanDataSendThread::CanDataSendThread(QObject* window, bool hwSchedule, bool canFd, int net,
                                     const BitrateSetting& bitrate, double nominalKbit, double dataKbit)
    : hwSchedule_(hwSchedule), canFd_(canFd), net_(net), bitrate_(bitrate), nominalKbit_(nominalKbit),
      dataKbit_(dataKbit), window_(window), relay_(std::make_unique<ReportRelay>(*this))
{ }

CanDataSendThread::~CanDataSendThread()
{
    requestStop();
    // requestStop() returns early once sending has ended, but a finished thread still has to be
    // joined: destroying a joinable std::thread ends the program.
    wait();
    closeNet();
    if (pollHandle_ != VYLAN_NO_HANDLE)
        canClose(pollHandle_);
    pollHandle_ = VYLAN_NO_HANDLE;
}

void CanDataSendThread::setRepeat(int repeatLimit, int repeatPauseMs)
{
    repeatLimit_ = repeatLimit;
    repeatPauseMs_ = repeatPauseMs;
}

void CanDataSendThread::setRepeatEnabled(bool enabled)
{
    // Switching repeat on restarts the count, even if it was on already; switching it off leaves
    // the count as it is.
    if (enabled)
        repeatCounter_ = 0;
    repeatEnabled_ = enabled;
}

// Opens the net and brings it to a usable bit rate; on failure the reason goes to message, which
// may be null. It should run before setPlayList(), since it may replace the rates used there for
// the last frame's duration.
bool CanDataSendThread::openPlaybackNet(QString* message)
{
    const auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const OptionalVylanEntries& optional = optionalVylanEntries();
    if (canFd_ && !optional.available())
        return fail(QStringLiteral("The VYLAN library does not support CAN FD."));
    const std::uint32_t mode = (hwSchedule_ ? VYLAN_MODE_TIMESTAMPED_TX : 0) | (canFd_ ? VYLAN_MODE_FD : 0);
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net_, mode, kTransmitQueue, 1, 0, 1, &handle) != VYLAN_SUCCESS) {
        sendHandle_ = VYLAN_NO_HANDLE;
        return fail(QStringLiteral("Cannot open Net %1").arg(net_));
    }
    sendHandle_ = handle;
    // Opening in FD mode is not taken as proof; the interface's own feature bit decides.
    if (canFd_) {
        CAN_IF_INFO info{};
        if (canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info) != VYLAN_SUCCESS || !(info.features & VYLAN_FEATURE_CAN_FD)) {
            closeNet();
            return fail(QStringLiteral("This CAN interface does not support CAN FD."));
        }
    }
    if (hwSchedule_) {
        CAN_IF_STATUS status{};
        if (canStatus(handle, &status) != VYLAN_SUCCESS ||
            (status.features & kFeatureHwScheduleBits) != kFeatureHwScheduleBits)
            return fail(QStringLiteral("Cannot open Net %1").arg(net_));
        std::uint64_t now = 0;
        std::uint64_t frequency = 0;
        if (canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &now) != VYLAN_SUCCESS ||
            canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency) != VYLAN_SUCCESS || frequency == 0) {
            closeNet();
            return fail(QStringLiteral("Hardware schedule for Tx not available on this CAN interface."));
        }
        timestampFrequency_ = frequency;
    }
    // Without a valid setting the net keeps the rate it already has, which the checks further down
    // then judge.
    if (bitrate_.isValid()) {
        const QString name = bitrate_.name();
        const QString description = bitrate_.description();
        if (bitrate_.needsExtendedSet()) {
            if (!optional.canSetBaudrateX) {
                closeNet();
                return fail(
                    QStringLiteral("Bitrate setting \"%1\" (%2)\n: canSetBaudrateX missing (outdated vylan.dll)")
                        .arg(name, description));
            }
            if (const VYLAN_RESULT error = optional.canSetBaudrateX(handle, bitrate_.extendedRecord())) {
                closeNet();
                // The text has no %3: the two-argument arg() fills %1 and %2 and leaves %4 in
                // place for the replace.
                return fail(QStringLiteral("Bitrate setting \"%1\" (%2)\nfailed with error hex: $%4.")
                                .arg(name, description)
                                .replace(QLatin1String("%4"), hex8(error)));
            }
        } else if (const VYLAN_RESULT error = canSetBaudrate(handle, bitrate_.vylanBaud())) {
            closeNet();
            return fail(QStringLiteral("Bitrate setting \"%1\" (%2 - hex: $%3)\nfailed with error hex: $%4.")
                            .arg(name, description, hex8(bitrate_.vylanBaud()), hex8(error)));
        }
    }
    // The rate is read back whether or not one was set above. A net with no rate, automatic
    // detection or listen-only mode is refused, since playback has to transmit at a known rate.
    std::uint32_t word = 0;
    if (canGetBaudrate(handle, &word) != VYLAN_SUCCESS || word == VYLAN_NO_BAUDRATE || word == VYLAN_BAUD_AUTO ||
        (word & VYLAN_BAUD_LISTEN_ONLY)) {
        closeNet();
        return fail(QStringLiteral("The CAN interface has no bitrate set."));
    }
    if (canFd_ && (word & VYLAN_BAUD_MASK) != VYLAN_BAUD_FD) {
        closeNet();
        return fail(QStringLiteral("The CAN interface has no CAN FD bitrate setting."));
    }

    errorFrameBase_ = errorFrameLast_ = 0;
    errorFrameTimer_.invalidate();
    statsPollOk_ = false;
    statusPollOk_ = true;
    // The second handle only serves pollBusState(). Failing to get it does not fail the opening;
    // polling then reports state 0 and no errors.
    if (canOpen(net_, 0, 1, 1, 0, 0, &pollHandle_) != VYLAN_SUCCESS) {
        pollHandle_ = VYLAN_NO_HANDLE;
    } else {
        CAN_BUS_STATISTIC statistic{};
        if (canIoctl(pollHandle_, VYLAN_IOCTL_GET_BUS_STATISTIC, &statistic) == VYLAN_SUCCESS) {
            // Errors counted before playback become the base, so they are not charged to it.
            errorFrameBase_ = errorFrameLast_ = statistic.err_frames;
            statsPollOk_ = true;
        }
    }
    // Rates given by the driver replace those passed to the constructor, converted from bit/s to
    // kbit/s: 500000 becomes 500. They are taken when the field valid is 0.
    BitrateDetails details{};
    if (canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) == VYLAN_SUCCESS && details.valid == 0) {
        nominalKbit_ = details.rate / 1000.0;
        dataKbit_ = canFd_ ? details.rate_d / 1000.0 : 0;
    }
    return true;
}

// The list is not copied, so it must outlive the sending thread's use of it. run() clears the
// pointer at its end, and another start needs the list set again.
void CanDataSendThread::setPlayList(PlayList* list)
{
    playList_ = list;
    lastFrameUs_ = 0;
    if (list && !list->empty() && nominalKbit_ != 0) {
        const long double duration = frameDurationUs(*list->back().frame, nominalKbit_, dataKbit_);
        // 111 bits take 222 us at 500 kbit/s; at 2 kbit/s they would take 55500 us and are held to
        // 50000.
        lastFrameUs_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(duration), kLastFrameLimitUs);
    }
}

bool CanDataSendThread::startSending()
{
    if (!playList_ || sendHandle_ == VYLAN_NO_HANDLE)
        return false;
    // A thread that has finished stays joinable until wait() is called, so a restart is refused
    // before that.
    if (thread_.joinable())
        return false;
    // Set before the thread exists, so a stop requested right after the start is not mistaken for
    // one with nothing running.
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void CanDataSendThread::setPaused(bool paused)
{
    {
        // Changing the flag under the lock keeps a thread that is about to wait on the condition
        // from missing the change.
        std::lock_guard lock(controlLock_);
        paused_ = paused;
    }
    controlCondition_.notify_all();
}

bool CanDataSendThread::isPaused()
{
    std::lock_guard lock(controlLock_);
    return paused_;
}

// The order matters: the stop flag is raised first, so that a send freed by closing the net, or a
// sender woken from a pause, already finds it. It must not be called from the sending thread,
// which cannot join itself.
void CanDataSendThread::requestStop()
{
    if (!isRunning())
        return;
    {
        std::lock_guard lock(controlLock_);
        stopRequested_ = true;
    }
    closeNet();  // a blocked send returns
    setPaused(false);
    wait();
}

void CanDataSendThread::wait()
{
    if (thread_.joinable())
        thread_.join();
}

void CanDataSendThread::closeNet()
{
    // The exchange hands the handle to one caller only, so it is closed once even if two threads
    // get here together.
    const VYLAN_HANDLE handle = sendHandle_.exchange(VYLAN_NO_HANDLE);
    if (handle != VYLAN_NO_HANDLE)
        canClose(handle);
}

// Returns true when the state is 0 and no error frames are to be shown; both out pointers may be
// null. A query that fails switches off its own half of the polling until the net is opened again.
bool CanDataSendThread::pollBusState(int* state, int* errorFrames)
{
    int s = 0;
    int count = 0;
    if (pollHandle_ != VYLAN_NO_HANDLE) {
        CAN_BUS_STATISTIC statistic{};
        if (statsPollOk_ && canIoctl(pollHandle_, VYLAN_IOCTL_GET_BUS_STATISTIC, &statistic) != VYLAN_SUCCESS) {
            statsPollOk_ = false;
        } else if (statsPollOk_) {
            const std::uint32_t c = statistic.err_frames;
            // A reading below the base would wrap the unsigned difference to a huge count, so
            // counting starts afresh from it.
            if (c < errorFrameBase_) {
                errorFrameBase_ = errorFrameLast_ = c;
            } else {
                const std::uint32_t diff = c - errorFrameBase_;
                // With base 100, a reading of 103 shows 3. The next equal reading starts the
                // timer, and 3 stays on show until 20 seconds have passed; then 103 becomes the
                // base and the count drops to 0. A new error in between stops the timer.
                if (diff != errorFrameLast_) {
                    errorFrameLast_ = diff;
                    errorFrameTimer_.invalidate();
                    count = static_cast<int>(diff);
                } else if (!errorFrameTimer_.isValid()) {
                    errorFrameTimer_.start();
                    count = static_cast<int>(diff);
                } else if (errorFrameTimer_.elapsed() > kErrorFrameHoldMs) {
                    errorFrameBase_ = errorFrameLast_ = c;
                } else {
                    count = static_cast<int>(diff);
                }
            }
        }
        CAN_CTRL_STATE controller{};
        if (statusPollOk_ && canIoctl(pollHandle_, VYLAN_IOCTL_GET_CTRL_STATUS, &controller) != VYLAN_SUCCESS)
            statusPollOk_ = false;
        else if (statusPollOk_)
            s = controller.status == 0x40 ? 1 : controller.status == 0x80 ? 2 : controller.status == 0xC0 ? 3 : 0;
    }
    if (state)
        *state = s;
    if (errorFrames)
        *errorFrames = count;
    return s == 0 && count == 0;
}

// Wakes the window's thread to turn the queued reports into events. The
// wake-up carries nothing: what crosses threads is read under reportLock_.
class CanDataSendThread::ReportRelay : public QObject {
public:
    explicit ReportRelay(CanDataSendThread& owner) : owner_(owner) { }
    bool event(QEvent*) override
    {
        owner_.deliverReports();
        return true;
    }

private:
    CanDataSendThread& owner_;
};

// Without a window nothing is queued. The event is posted after the lock is released, and Qt takes
// ownership of it.
void CanDataSendThread::report(const Report& r)
{
    if (!window_)
        return;
    {
        std::lock_guard lock(reportLock_);
        reports_.push_back(r);
    }
    QCoreApplication::postEvent(relay_.get(), new QEvent(QEvent::User));
}

// One wake-up takes all reports queued so far, in order, so a later one may find the queue empty.
// Swapping keeps the lock held only briefly.
void CanDataSendThread::deliverReports()
{
    std::vector<Report> taken;
    {
        std::lock_guard lock(reportLock_);
        taken.swap(reports_);
    }
    for (const Report& r : taken) {
        if (r.type == kPlayEventType)
            QCoreApplication::postEvent(window_, new PlayEvent(r.a, r.b, r.c));
        else if (r.type == kModeEventType)
            QCoreApplication::postEvent(window_, new ModeEvent(r.a));
        else
            QCoreApplication::postEvent(window_, new CanErrorEvent);
    }
}

void CanDataSendThread::run()
{
    // Deadlines a few microseconds apart need the kernel's exact wake-up.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // The highest priority a thread of this user may take: a real-time
    // priority just above every normal thread where that is allowed; the
    // normal priority otherwise.
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
    const bool completed = hwSchedule_ ? sendHardwareSchedule() : runSoftwareSchedule();
    // The size must be read before the pointer is cleared below; both fields of the final play
    // event carry it.
    const int n = static_cast<int>(playList_->size());
    classicBuffer_ = {};
    timedBuffer_ = {};
    fdBuffer_ = {};
    playList_ = nullptr;
    if (completed) {
        report({kPlayEventType, n, n, 0});
        report({kModeEventType, kModeFinished, 0, 0});
    } else {
        report({kModeEventType, kModeStopped, 0, 0});
    }
    // Comes last, so whoever sees the thread as no longer running knows that its final reports are
    // queued and the play list is released.
    running_ = false;
}

}  // namespace replay
