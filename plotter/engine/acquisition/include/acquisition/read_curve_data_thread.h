#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bitrate/bitrate_setting.h"

class CurveChannel;

// The acquisition thread of one CAN net: opens the net with the bit rate of
// its curves, enables their identifiers and reads frames into the channels
// that listen to them until stopped.
class ReadCurveDataThread {
public:
    explicit ReadCurveDataThread(int net);
    ~ReadCurveDataThread();
    ReadCurveDataThread(const ReadCurveDataThread&) = delete;
    ReadCurveDataThread& operator=(const ReadCurveDataThread&) = delete;

    int net() const { return net_; }
    // Only while the thread is not running; the channel's net must be this one.
    void addCurve(const std::shared_ptr<CurveChannel>& channel);
    void setRunStart(double seconds) { runStart_ = seconds; }

    // Opens the net, sets the bit rate and enables the identifiers; problems
    // are appended to errorText (a missing default bit rate only warns).
    bool openNet(QString& errorText);
    void start();
    void closeNet();
    // Ends the read loop (closing the handle ends a blocked read) and forgets
    // the curves. False when the loop did not end within the bound.
    bool stop();

    bool hardwareTimestamps() const { return hardwareTimestamps_; }
    bool canFd() const { return canFd_; }
    double hardwareTimeNow() const;
    bool isRunning() const { return thread_.joinable(); }

private:
    void run();
    void setBitrate(QString& errorText, bool& ok);
    void chooseTimestampMode();
    void enableIdentifiers(QString& errorText, bool& ok);
    void readTimestamped();
    void readClassic();
    void deliver(std::uint32_t id, std::uint8_t len, std::uint8_t lost, const std::uint8_t* data, unsigned capacity,
                 std::uint64_t ticks);
    bool keepReading(std::int32_t result);

    std::thread thread_;
    std::mutex endLock_;
    std::condition_variable endSignal_;
    bool ended_ = false;
    std::atomic<bool> running_{false};
    int net_;
    BitrateSetting bitrate_;
    bool hardwareTimestamps_ = false;
    bool canFd_ = false;
    double runStart_ = 0.0;
    std::int64_t frequency_ = 0;
    std::uint64_t startTicks_ = 0;
    std::atomic<std::int32_t> handle_{-1};
    QHash<std::uint32_t, std::vector<std::shared_ptr<CurveChannel>>> curves_;
};
