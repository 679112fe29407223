#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <thread>

#include <QElapsedTimer>
#include <QObject>

#include "bitrate/bitrate_setting.h"
#include "replay/play_list.h"
#include "vylan/vylan.h"

namespace replay {

// One playback run: opens the net, then its thread hands the play list to
// the interface with the recorded spacing, by its own schedule on the shared
// clock (software) or stamped with the interface's send times (hardware),
// optionally repeating. It reports back only by events posted to the window
// (ModeEvent, PlayEvent, CanErrorEvent). The thread hands its reports over
// under a standard mutex and the events are made on the window's thread, so
// every hand-over is one the thread checker sees; the thread itself is a
// standard thread for the same reason.
class CanDataSendThread {
public:
    CanDataSendThread(QObject* window, bool hwSchedule, bool canFd, int net, const BitrateSetting& bitrate,
                      double nominalKbit, double dataKbit);
    ~CanDataSendThread();
    CanDataSendThread(const CanDataSendThread&) = delete;
    CanDataSendThread& operator=(const CanDataSendThread&) = delete;

    void setRepeat(int repeatLimit, int repeatPauseMs);
    // May be called while playing; switching on restarts the count.
    void setRepeatEnabled(bool enabled);

    // Opens and checks the net and sets its bit rate; false with the text of
    // the failure (title "Critical Error") in message.
    bool openPlaybackNet(QString* message);
    double nominalKbit() const { return nominalKbit_; }
    double dataKbit() const { return dataKbit_; }
    std::uint64_t timestampFrequency() const { return timestampFrequency_; }

    // The list must outlive the run and stay unchanged while it plays.
    void setPlayList(PlayList* list);
    bool startSending();
    void setPaused(bool paused);
    // Stops the run and waits for the thread; waits end at once on a stop.
    void requestStop();
    void closeNet();
    // Bus state (0 ok, 1 warning, 2 error passive, 3 bus off) and error
    // frames counted since the run began; true when both are 0.
    bool pollBusState(int* state, int* errorFrames);
    int repeatCount() const { return repeatCounter_.load(); }
    // The thread has started and not yet ended.
    bool isRunning() const { return running_.load(); }
    // Waits until the thread has ended (at once when it never started).
    void wait();

private:
    void run();
    bool runSoftwareSchedule();
    bool sendSoftwareSchedule();
    bool sendHardwareSchedule();
    bool sendBatch(const void* records, int count, bool timed, int retryMs, bool& errorReported);
    void copyFrame(const ReplayFrame& frame, std::size_t slot, std::uint64_t timestamp);
    std::uint64_t interfaceTime();

    // Waits until the performance counter reaches deadline; false when a stop
    // (or, with wakeOnPause, a pause) came first.
    bool waitUntil(std::int64_t deadline, bool wakeOnPause);
    bool waitMs(std::int64_t ms, bool wakeOnPause);
    // Waits while paused; false on a stop.
    bool waitForResume();
    bool isPaused();
    bool stopping() const { return stopRequested_.load(std::memory_order_acquire); }
    struct Report {
        int type;  // the event type
        int a, b, c;  // its payload
    };
    class ReportRelay;
    // Queues a report; the window's thread turns it into the event.
    void report(const Report& r);
    void deliverReports();

    const bool hwSchedule_;
    const bool canFd_;
    const int net_;
    const BitrateSetting bitrate_;
    double nominalKbit_;
    double dataKbit_;
    std::uint64_t timestampFrequency_ = 0;
    std::atomic<VYLAN_HANDLE> sendHandle_{VYLAN_NO_HANDLE};
    VYLAN_HANDLE pollHandle_ = VYLAN_NO_HANDLE;
    bool statsPollOk_ = false;
    bool statusPollOk_ = false;
    QObject* const window_;
    std::unique_ptr<ReportRelay> relay_;  // lives on the window's thread
    std::mutex reportLock_;
    std::vector<Report> reports_;
    PlayList* playList_ = nullptr;
    std::vector<CMSG> classicBuffer_;
    std::vector<CMSG_T> timedBuffer_;
    std::vector<CMSG_X> fdBuffer_;
    std::atomic<bool> repeatEnabled_{false};
    int repeatLimit_ = 0;
    int repeatPauseMs_ = 0;
    std::atomic<int> repeatCounter_{0};
    std::uint64_t lastFrameUs_ = 0;
    std::uint64_t lastInterfaceTime_ = 0;

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex controlLock_;
    std::condition_variable controlCondition_;  // pause, resume and stop
    bool paused_ = false;
    std::atomic<bool> stopRequested_{false};

    QElapsedTimer errorFrameTimer_;
    std::uint32_t errorFrameBase_ = 0;
    std::uint32_t errorFrameLast_ = 0;
};

}  // namespace replay
