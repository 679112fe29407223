/*
 * Converts log files to text on a background thread while they are still being written or after
 * they are finished. Notifications about opened, finished and discarded files update a list of
 * pending entries, and the worker takes one at a time. One mutex guards the list and the state
 * flags, but the conversion itself runs without it, so callers are not held up. A running
 * conversion is steered through two flags that it receives by pointer. Stopping drops the pending
 * entries, aborts the current file and waits for the thread.
 */
#include "processing/log_convert_queue.h"

#include "processing/plugin_binding.h"
#include "win/priority.h"
#include "win/thread_message.h"

namespace processing {

namespace {

constexpr auto kIdlePause = std::chrono::milliseconds(500);

}  // namespace

CLogConvertQueue::CLogConvertQueue(bool usePlugin) : usePlugin_(usePlugin)
{ }

CLogConvertQueue::~CLogConvertQueue()
{
    // The thread uses members of this object and must have ended before they are destroyed.
    Stop();
}

void CLogConvertQueue::StartThread()
{
    std::lock_guard lock(lock_);
    if (running_)
        return;
    // Cleared here so that the queue can be started again after a stop.
    stopRequested_ = false;
    idle_ = true;
    worker_ = std::thread([this] { run(); });
    running_ = true;
}

void CLogConvertQueue::Notify(const std::string& fileName, const std::string& idDescriptionPath, LogFileState state)
{
    std::lock_guard lock(lock_);
    const bool isCurrent = !current_.empty() && fileName == current_;
    switch (state) {
    case LogFileState::Opened:
        // The file is being opened again while its conversion runs: the running one is aborted and
        // the new entry below queues it afresh.
        if (isCurrent) {
            abortCurrent_ = true;
            currentFinished_ = false;
        }
        pending_[fileName] = Entry{idDescriptionPath, false};
        break;
    case LogFileState::Finished:
        // Tells a conversion that follows the growing file that no more data will come. A pending
        // entry of the same name is marked as well, so it later starts without following.
        if (isCurrent)
            currentFinished_ = true;
        if (auto it = pending_.find(fileName); it != pending_.end())
            it->second.finished = true;
        break;
    case LogFileState::Discarded:
        if (isCurrent)
            abortCurrent_ = true;
        else
            pending_.erase(fileName);
        break;
    }
    wake_.notify_all();
}

bool CLogConvertQueue::IsBusy() const
{
    std::lock_guard lock(lock_);
    // Covers files that still wait as well as the one in work, since idle_ stays false until the
    // worker finds the list empty.
    return running_ && (!pending_.empty() || !idle_);
}

int CLogConvertQueue::GetPendingCount() const
{
    std::lock_guard lock(lock_);
    if (!running_)
        return 0;
    // Waiting files are reported plus one for the file in work, so two waiting files give 3.
    if (!pending_.empty())
        return static_cast<int>(pending_.size()) + 1;
    return idle_ ? 0 : 1;
}

void CLogConvertQueue::Stop()
{
    {
        std::lock_guard lock(lock_);
        if (!running_)
            return;
        stopRequested_ = true;
        pending_.clear();
        abortCurrent_ = true;
        wake_.notify_all();
    }
    // Joined without the lock, because the worker needs it to leave takeNext and to finish run;
    // holding it here would block both threads.
    worker_.join();
    std::lock_guard lock(lock_);
    running_ = false;
}

void CLogConvertQueue::SetPlugin(std::shared_ptr<const ConversionPlugin> plugin)
{
    std::lock_guard lock(lock_);
    // A queue created without plugin use ignores whatever plugin is set.
    plugin_ = usePlugin_ ? std::move(plugin) : nullptr;
}

void CLogConvertQueue::SetConversionDefaults(const LogToTextOptions& defaults)
{
    std::lock_guard lock(lock_);
    defaults_ = defaults;
}

// Returns false when the thread is to end. True with an empty name means that nothing was pending
// and the wait is over.
bool CLogConvertQueue::takeNext(std::string& name, Entry& entry)
{
    std::unique_lock lock(lock_);
    idle_ = pending_.empty();
    if (!idle_) {
        auto first = pending_.begin();
        // Name and entry are copied before the erase, which invalidates the iterator.
        name = first->first;
        entry = first->second;
        pending_.erase(first);
        // Set under the same lock as the removal, so Notify finds the file either pending or
        // current. The flags are reset here so that an abort meant for the previous file does not
        // hit this one.
        current_ = name;
        abortCurrent_ = false;
        currentFinished_ = entry.finished;
    }
    if (stopRequested_)
        return false;
    // The predicate is checked before sleeping, so a notification sent just before is not lost.
    // The lock is released during the wait.
    if (idle_)
        wake_.wait_for(lock, kIdlePause, [this] { return stopRequested_ || !pending_.empty(); });
    return !stopRequested_;
}

void CLogConvertQueue::run()
{
    // Idle priority lets the conversion give way to the rest of the program.
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_IDLE);
    for (;;) {
        std::string name;
        Entry entry;
        if (!takeNext(name, entry))
            break;
        if (name.empty())
            continue;
        convert(name, entry);
        // Held until the end of this pass and released before takeNext locks again.
        std::lock_guard lock(lock_);
        current_.clear();
    }
    std::lock_guard lock(lock_);
    current_.clear();
    idle_ = true;
}

const CIdDescriptionMap* CLogConvertQueue::mapFor(const std::string& path)
{
    // Keeps the last loaded map and reloads when the path differs, so consecutive logs with the
    // same descriptions share one load. It is called from the worker thread and therefore takes no
    // lock.
    if (!idMap_ || idMapPath_ != path) {
        idMap_ = std::make_unique<CIdDescriptionMap>();
        idMap_->Load(path);
        idMapPath_ = path;
    }
    return idMap_.get();
}

void CLogConvertQueue::convert(const std::string& name, const Entry& entry)
{
    // The local shared pointer keeps the plugin alive through the conversion even if SetPlugin
    // replaces it meanwhile; the options hold a raw pointer.
    std::shared_ptr<const ConversionPlugin> plugin;
    LogToTextOptions options;
    {
        std::lock_guard lock(lock_);
        plugin = plugin_;
        options = defaults_;
    }
    // The fields set from here on override the copied defaults.
    options.idMap = mapFor(entry.idDescriptionPath);
    options.append = false;
    // A log that is not finished yet is followed as it grows, until one of the two flags below
    // ends it.
    options.follow = !entry.finished;
    options.silent = true;
    options.plugin = plugin.get();
    options.pluginContextIndex = LUMORA_CONTEXT_INDEX_BACKGROUND_CONVERSION;
    options.lastGuid = &lastGuid_;
    options.abortCurrent = &abortCurrent_;
    options.currentFinished = &currentFinished_;
    options.answer = nullptr;
    options.prompt = nullptr;
    options.time = CurrentTimeDisplaySettings();
    ConvertLogToText(name, TextPathOfLog(name), options);
}

}  // namespace processing
