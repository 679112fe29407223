#pragma once

#include "busload_graph/sample_sink.h"
#include "core/frame_records.h"
#include "net/entry_points.h"
#include "processing/statistics_snapshot.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The bus statistics of the net the monitor receives from: a handle of its
// own, a poll thread that reads the driver's statistics every 500 ms and
// derives rates and load into the 408-byte snapshot, and an estimate from
// the counted frames where the driver offers no statistics.
//
// Threads: the GUI thread starts, closes and resets; the receive thread
// counts frames; the poll thread polls. The lock guards the snapshot and
// the flags that are taken; the plain counters are atomics read without it.
class CStatisticsEngine {
public:
    explicit CStatisticsEngine(const NetEntryPoints& vylan);
    ~CStatisticsEngine();
    CStatisticsEngine(const CStatisticsEngine&) = delete;
    CStatisticsEngine& operator=(const CStatisticsEngine&) = delete;

    // What the main window's open net tells the engine before Start.
    struct NetFacts {
        bool linMode = false;
        bool fdMode = false;  // the net was opened for CAN FD
        bool netOpen = false;
        std::uint16_t features = 0;  // CAN_IF_STATUS features
        std::uint32_t infoFeatures = 0;  // CAN_IF_INFO features
        bool hwTimestamps = false;
        std::uint64_t timestampFrequency = 0;
    };

    // Opens the statistics handle; true when driver statistics are available.
    bool Start(std::int32_t net, const NetFacts& facts);
    void StartPolling();
    void Close();
    // At exit: ends the poll thread; false when it did not end within the limit.
    bool Stop(std::chrono::milliseconds limit);

    // Counts a batch; the length bytes are masked to their low five bits.
    // times (when given) carry each frame's data length, CAN FD included.
    void CountFrames(std::uint32_t recordSize, std::uint8_t* records, std::uint32_t count, bool suppressBitrateEvents,
                     const FrameTimeRecord* times = nullptr);
    void GetSnapshot(processing::StatisticsSnapshot* destination);
    bool TakeChangedFlag();
    bool TakeBitrateChanged() { return bitrateChangedWindow_.exchange(false); }
    bool TakeBitrateChangedForIntake() { return bitrateChangedIntake_.exchange(false); }
    void SetBitrateValues(double nominalKbit);
    void ClearState();
    void ResetCounters();
    void ResetDriverStatistics();

    bool Online() const { return online_; }
    bool StatisticsAvailable() const { return available_; }
    // The interface is a CAN FD one whose delay compensation is polled.
    bool PollsTransceiverDelay() const { return tdcQuery_; }
    double GraphBusLoad() const { return graphBusLoad_; }
    double GraphFrameRate() const { return graphFrameRate_; }
    std::uint32_t LostFrames() const { return lostFrames_; }
    std::uint32_t FifoOverruns() const { return fifoOverruns_; }
    std::uint32_t ControllerOverruns() const { return controllerOverruns_; }
    std::uint8_t ControllerStatus() const { return controllerStatus_; }
    std::uint8_t ControllerType() const { return controllerType_; }
    std::uint32_t ControllerClock() const { return controllerClock_; }
    std::uint32_t SerialNumber() const { return serialNumber_; }
    std::string ControllerText() const;
    std::string SerialText() const;
    BitrateDetails Details() const;
    BitrateSettingRecord BitrateSetting() const;
    std::uint32_t RetransmissionOptions() const { return darValue_; }
    bool DetailsValid() const { return detailsValid_; }
    // Frames counted in software since the last reset (11-bit, 29-bit).
    std::uint32_t CountedFrames() const { return frames11_ + frames29_; }

    // The single graph client: after each poll it gets the bus load, the
    // frame rates and the bit rate, on the poll thread. A second client is
    // refused; detaching waits for a sample being handed over.
    bool AttachGraph(GraphSampleSink* sink);
    bool DetachGraph(GraphSampleSink* sink);

    // Told after a poll worth showing (at most about once a second) while armed.
    std::function<void()> notify;
    std::atomic<bool> notificationArmed{false};

private:
    void pollThread();
    void poll();
    void resetStatisticsLocked();
    void estimateLoad(std::uint32_t milliseconds);
    void updateBitrate();
    void readBitrateSetting(bool withDar);
    bool readDetails();
    void clearRatesLocked();
    void feedGraph();
    std::uint32_t nowSeconds() const;

    const NetEntryPoints& vylan_;
    NetFacts facts_;
    mutable std::mutex lock_;
    processing::StatisticsSnapshot snapshot_;
    BitrateDetails details_{};
    BitrateSettingRecord setting_{};
    std::string controllerText_;
    std::string serialText_ = "n/a";
    std::atomic<std::uint32_t> darValue_{0};
    std::atomic<std::uint8_t> controllerType_{0xFF};
    std::atomic<std::uint32_t> controllerClock_{0};
    std::atomic<std::uint32_t> serialNumber_{0};
    std::atomic<double> graphBusLoad_{0};
    std::atomic<double> graphFrameRate_{0};
    std::atomic<std::uint32_t> lostFrames_{0};
    std::atomic<std::uint32_t> fifoOverruns_{0};
    std::atomic<std::uint32_t> controllerOverruns_{0};
    std::atomic<std::uint8_t> controllerStatus_{0};
    std::atomic<bool> bitrateChangedWindow_{false};
    std::atomic<bool> bitrateChangedIntake_{false};
    bool changed_ = false;  // under the lock
    std::atomic<bool> running_{true};
    std::atomic<bool> online_{false};
    std::atomic<bool> available_{false};
    std::atomic<bool> pollingActive_{false};
    std::atomic<bool> detailsValid_{false};
    std::atomic<VYLAN_HANDLE> handle_{VYLAN_NO_HANDLE};
    bool tdcQuery_ = false;
    bool stateQuery_ = false;
    std::atomic<bool> restart_{true};
    std::atomic<bool> resetRequested_{false};
    std::uint32_t backwardsCount_ = 0;
    std::atomic<double> nominalRate_{0};  // kbit/s
    std::mutex graphLock_;
    GraphSampleSink* graph_ = nullptr;  // under graphLock_

    // Averaging windows and previous values: poll thread only (and Start/Close while it waits).
    std::array<std::uint32_t, 4> framesWindow_{}, bitsWindow_{}, graphBitsWindow_{}, errorWindow_{};
    std::array<std::array<std::uint32_t, 3>, 10> kindWindows_{};  // eight kinds, two CAN FD
    std::array<std::array<std::uint32_t, 4>, 2> byteWindows_{};
    std::array<double, 4> time4_{};
    std::array<double, 3> time3_{};
    std::uint64_t previousBits_ = 0;
    std::uint64_t previousTimestamp_ = 0;
    std::uint64_t previousTotal_ = 0;
    std::uint64_t previousErrors_ = 0;
    std::array<std::uint32_t, 12> previousFollowed_{};
    std::uint32_t notificationCounter_ = 0;
    std::uint32_t lastNotifiedStatus_ = 0;
    double lastNotifiedLoad_ = 0;

    // Software estimate.
    std::atomic<std::uint32_t> frames11_{0}, frames29_{0}, dataBytes_{0};
    std::uint32_t previous11_ = 0, previous29_ = 0, previousBytes_ = 0;
    std::array<double, 4> softwareLoad_{};
    std::array<std::uint32_t, 4> softwareRate_{};
    std::uint32_t lastTick_ = 0;

    std::thread thread_;
    std::mutex pollLock_;  // one poll at a time; the handle closes outside a poll
    std::mutex endLock_;
    std::condition_variable ended_;
    bool threadEnded_ = false;
    std::mutex timerLock_;
    std::condition_variable timer_;
    bool tick_ = false;
    bool timerRunning_ = false;
};

// Moves entries 0..n-2 one place up, stores value in entry 0 and returns the sum.
double PushWindowSum(std::uint32_t value, std::uint32_t* window, std::size_t n);
double PushWindowSumReal(double value, double* window, std::size_t n);
