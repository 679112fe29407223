#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "processing/id_description_map.h"
#include "processing/log_to_text.h"
#include "processing/log_file_notifier.h"

// The background conversion of log files to text while they are written.
// The monitor keeps two queues, each with one worker thread at idle
// priority: one for the main log files (with the active plug-in's columns)
// and one for the pre-trigger files (without plug-in). The log-file writer
// tells them about every file it opens and closes; each file is converted
// while it grows, so its text is complete moments after the file is closed.
namespace processing {

class CLogConvertQueue : public LogConvertNotifier {
public:
    explicit CLogConvertQueue(bool usePlugin);
    // Stops a worker that is still running.
    ~CLogConvertQueue() override;
    CLogConvertQueue(const CLogConvertQueue&) = delete;
    CLogConvertQueue& operator=(const CLogConvertQueue&) = delete;

    // Starts the worker when it is not running.
    void StartThread() override;
    // Opened (0): queued, and a conversion of that file now running starts
    // over; finished (1): its conversion ends at the end of the file;
    // discarded (2): dropped, or its running conversion aborted.
    void Notify(const std::string& fileName, const std::string& idDescriptionPath, LogFileState state) override;

    // Running and files pending or being converted.
    bool IsBusy() const;
    // 0 when not running; files pending + 1; else 1 while converting, 0 when idle.
    int GetPendingCount() const;
    // Drops the pending files, aborts the running conversion and waits for the worker.
    void Stop();

    // The active plug-in for the conversions of a queue built with usePlugin
    // (none: without plug-in columns).
    void SetPlugin(std::shared_ptr<const ConversionPlugin> plugin);
    // LIN mode, the statistics option, the follow pause and the program
    // version of the conversions; the time display is taken from
    // CurrentTimeDisplaySettings at each file.
    void SetConversionDefaults(const LogToTextOptions& defaults);

private:
    struct Entry {
        std::string idDescriptionPath;
        bool finished = false;
    };

    void run();
    bool takeNext(std::string& name, Entry& entry);
    void convert(const std::string& name, const Entry& entry);
    const CIdDescriptionMap* mapFor(const std::string& path);

    const bool usePlugin_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::map<std::string, Entry> pending_;
    std::string current_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool idle_ = true;
    std::atomic<bool> abortCurrent_{false};
    std::atomic<bool> currentFinished_{false};
    std::shared_ptr<const ConversionPlugin> plugin_;
    LogToTextOptions defaults_;
    std::thread worker_;

    // Worker only.
    std::unique_ptr<CIdDescriptionMap> idMap_;
    std::string idMapPath_;
    std::array<std::uint8_t, 16> lastGuid_{};
};

}  // namespace processing
