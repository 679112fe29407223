// Timing of the replay tool's playback onto net 42 of the driver host while
// another process receives.
//
// Without arguments: writes, with the monitor's log writer, a log of 10,000
// classic frames 1 ms apart and a burst log (1,000 bursts of 10 frames that
// share a time stamp, 10 ms apart), plays each with the software and the
// hardware schedule, and prints one line per log and schedule: frames
// received of sent and the timing error in µs (p50, p99, p99.9, max): the
// receive time stamps against the play list's times, both relative to the
// first frame. The play list's time of a frame is, for the software
// schedule, the sum of its whole-millisecond delays, for the hardware
// schedule its interface time stamp; for the 1 ms log both equal the log's
// own stamps, which are taken. The virtual bus has no bit timing: a frame
// is on the bus when the driver takes it. The benchmark runs in settings
// and runtime folders of its own, so it starts its own driver host.
//
// replay_timing --play P.wydprj: plays a project unattended, as Rewynd's
// "--run" does: exit 0 after a run that ends by itself, else 1 with the
// messages on standard error.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "replay/play_events.h"
#include "replay/playback_start.h"
#include "replay/project_session.h"
#include "scratch_folders.h"
#include "test_logs.h"

extern char** environ;

namespace {

using namespace replay;
using namespace std::chrono_literals;

constexpr int kNet = 42;
constexpr std::int64_t kLogStartUs = 1700000000LL * 1000000;

// Keeps the mode the run ends with.
class RunEnd : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (static_cast<int>(e->type()) == kModeEventType) {
            mode = static_cast<ModeEvent*>(e)->mode;
            return true;
        }
        return QObject::event(e);
    }
    int waitForEnd()
    {
        while (mode < 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(5ms);
        }
        return mode;
    }
    int mode = -1;
};

void printMessages(const std::vector<ImportMessage>& messages)
{
    for (const ImportMessage& m : messages)
        std::fprintf(stderr, "%s: %s\n", qPrintable(m.title), qPrintable(m.text));
}

int playProject(const QString& path)
{
    std::vector<ImportMessage> messages;
    const std::unique_ptr<ProjectSession> session = openProjectUnattended(path, messages);
    if (!session || noCanFrames(session->imported.statistics)) {
        printMessages(messages);
        return 1;
    }
    RunEnd end;
    PlaybackRequest request = playbackRequestOf(*session, enumerateCanNets(), &end);
    PlayList list;
    PreparedPlayback prepared = preparePlayback(request, session->imported.log, session->table, list);
    messages.insert(messages.end(), prepared.messages.begin(), prepared.messages.end());
    if (!prepared.thread || !prepared.thread->startSending()) {
        printMessages(messages);
        return 1;
    }
    printMessages(messages);  // warnings the window would have shown
    return end.waitForEnd() == kModeFinished ? 0 : 1;
}

// ------------------------------------------------------------------ timing

std::vector<test::LoggedFrame> numbered(std::size_t count, const auto& timeOf)
{
    std::vector<test::LoggedFrame> frames;
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        std::vector<std::uint8_t> data(8, 0x55);
        std::memcpy(data.data(), &index, sizeof index);
        frames.push_back(test::classicFrame(0x100 + index % 16, data, timeOf(i)));
    }
    return frames;
}

std::uint32_t indexOf(const CMSG_X& frame)
{
    std::uint32_t index = 0;
    std::memcpy(&index, frame.data, sizeof index);
    return index;
}

// The receiving process (the tests' receiver program).
class Receiver {
public:
    explicit Receiver(const std::filesystem::path& folder) : folder_(folder)
    {
        const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rewynd_frame_receiver";
        const std::string net = std::to_string(kNet);
        const std::string out = (folder / "frames").string();
        const std::string ready = (folder / "ready").string();
        std::filesystem::remove(ready);
        const std::string idle = "2000";
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(net.c_str()),
                        const_cast<char*>(out.c_str()),     const_cast<char*>(ready.c_str()),
                        const_cast<char*>(idle.c_str()),    nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
        for (int i = 0; i < 4000 && pid_ > 0 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(5ms);
    }
    std::vector<CMSG_X> frames()
    {
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
        std::vector<CMSG_X> all;
        std::ifstream in(folder_ / "frames", std::ios::binary);
        CMSG_X f;
        while (in.read(reinterpret_cast<char*>(&f), sizeof f))
            all.push_back(f);
        return all;
    }
    ~Receiver()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

std::uint64_t timestampFrequency()
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    std::uint64_t frequency = 10000000;
    if (canOpen(kNet, 0, 1, 1, 0, 0, &handle) == VYLAN_SUCCESS) {
        canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency);
        canClose(handle);
    }
    return frequency;
}

void playAndReport(const char* logName, const std::string& logPath, bool hardware, bool logStamps,
                   const std::filesystem::path& folder)
{
    ImportResult imported = importLog(QString::fromStdString(logPath));
    IdTable table;
    table.reset(imported.statistics);
    RunEnd end;
    PlaybackRequest request;
    request.window = &end;
    request.net = kNet;
    for (const CanNet& net : enumerateCanNets())
        if (net.net == kNet)
            request.netFeatures = net.features;
    request.hardwareSchedule = hardware;
    request.backCalculation = false;
    request.bitrate = BitrateSetting::fromIndex(QStringLiteral("1000"), 0, 0);
    request.bitrateChoiceText = QStringLiteral("1000");
    PlayList list;
    Receiver receiver(folder);
    PreparedPlayback prepared = preparePlayback(request, imported.log, table, list);
    if (!prepared.thread || !prepared.thread->startSending()) {
        printMessages(prepared.messages);
        return;
    }
    end.waitForEnd();
    const std::vector<CMSG_X> received = receiver.frames();

    // Expected offsets from the first frame, in µs.
    const double ticksPerUs = double(prepared.thread->timestampFrequency()) / 1e6;
    std::vector<double> expected(list.size());
    double delaySum = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        delaySum += double(list[i].delay);
        if (logStamps)
            expected[i] = double(list[i].frame->timeUs - list[0].frame->timeUs);
        else
            expected[i] = hardware ? double(list[i].time - list[0].time) / ticksPerUs : delaySum;
    }
    const double receiveTicksPerUs = double(timestampFrequency()) / 1e6;
    std::vector<double> errors;
    const CMSG_X* first = nullptr;
    for (const CMSG_X& f : received)
        if (indexOf(f) == 0)
            first = &f;
    for (const CMSG_X& f : received) {
        const std::uint32_t index = indexOf(f);
        if (!first || index >= expected.size())
            continue;
        const double offset = (double(f.timestamp) - double(first->timestamp)) / receiveTicksPerUs;
        errors.push_back(std::fabs(offset - expected[index]));
    }
    std::sort(errors.begin(), errors.end());
    const auto at = [&errors](double fraction) {
        if (errors.empty())
            return 0.0;
        return errors[std::min(errors.size() - 1, std::size_t(fraction * double(errors.size())))];
    };
    std::printf("replay_timing: log %-28s schedule %-8s received %zu of %zu frames; timing error us: p50 %.1f  p99 "
                "%.1f  p99.9 %.1f  max %.1f\n",
                logName, hardware ? "hardware" : "software", received.size(), list.size(), at(0.5), at(0.99), at(0.999),
                errors.empty() ? 0.0 : errors.back());
    std::fflush(stdout);
}

int measure()
{
    const std::filesystem::path folder = bench::makeScratchFolders("replay-timing");
    if (folder.empty())
        return 1;
    const std::string everyMs =
        test::writeMonitorLog((folder / "every-ms").string(),
                              numbered(10000, [](std::size_t i) { return kLogStartUs + std::int64_t(i) * 1000; }));
    const std::string bursts = test::writeMonitorLog((folder / "bursts").string(), numbered(10000, [](std::size_t i) {
                                                         return kLogStartUs + std::int64_t(i / 10) * 10000;
                                                     }));
    if (everyMs.empty() || bursts.empty()) {
        std::fprintf(stderr, "replay_timing: cannot write the logs in %s\n", folder.c_str());
        return 1;
    }
    for (const bool hardware : {false, true}) {
        playAndReport("10000 frames 1 ms apart", everyMs, hardware, true, folder);
        playAndReport("1000 bursts of 10, 10 ms apart", bursts, hardware, false, folder);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--play") == 0)
        return playProject(QString::fromLocal8Bit(argv[2]));
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--play PROJECT.wydprj]\n", argv[0]);
        return 2;
    }
    return measure();
}
