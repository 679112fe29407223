// Playback end to end: the run plays onto net 42 of the driver host while
// a receiver in a process of its own records what arrives.
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "replay/can_data_send_thread.h"
#include "replay/play_events.h"
#include "replay/project_session.h"
#include "frame_receiver_process.h"
#include "test_logs.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

namespace replay {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kNet = 42;

// Collects what a run reports. The tests have no running event loop, so posted events arrive while
// a wait method calls processEvents, on the test's own thread; the vectors therefore need no lock.
class EventSink : public QObject {
public:
    bool event(QEvent* e) override
    {
        // The event numbers are the application's own and not enumerators of QEvent::Type, so the
        // switch works on int.
        switch (static_cast<int>(e->type())) {
        case kModeEventType:
            modes.push_back(static_cast<ModeEvent*>(e)->mode);
            return true;
        case kPlayEventType: {
            const auto* p = static_cast<PlayEvent*>(e);
            plays.push_back({p->progress, p->frameNumber, p->waitMs});
            return true;
        }
        case kCanErrorEventType:
            ++errors;
            return true;
        default:
            return QObject::event(e);
        }
    }
    bool waitForMode(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (modes.empty() && Clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        // One more round picks up events posted up to now, so that plays and errors are complete
        // when the test looks at them. An entry left in modes by an earlier run would end the wait
        // at once.
        QCoreApplication::processEvents();
        return !modes.empty();
    }
    // Until the run reports its progress: it has sent its first frames and
    // waits for the next ones.
    bool waitForPlay()
    {
        return orvek::test::waitUntil([this] {
            QCoreApplication::processEvents();
            return !plays.empty();
        });
    }
    std::vector<int> modes;
    // Progress, frame number and wait in ms, in this order.
    std::vector<std::array<int, 3>> plays;
    int errors = 0;
};

// The receiving process on the test's net.
class Receiver : public test::FrameReceiverProcess {
public:
    Receiver() : FrameReceiverProcess(kNet) { }
};

ReplayFrame frameOf(std::uint32_t id, std::uint8_t len, std::int64_t timeUs)
{
    ReplayFrame f;
    f.id = id;
    f.len = len;
    // The full length for the code; a test that needs fewer recorded bytes overwrites it
    // afterwards.
    f.dataLength = dataLengthOfLen(len);
    f.timeUs = timeUs;
    return f;
}

// A log of n classic frames spaced apart, the identifier cycling through 0x100..0x103.
ReplayLog spacedLog(int n, std::int64_t spacingUs, std::int64_t start = 5000000)
{
    ReplayLog log;
    for (int i = 0; i < n; ++i) {
        std::uint8_t data[8];
        // Frame i starts with i * 8, so frame 3 holds 24 to 31 and a swapped or lost frame shows
        // in its bytes. The pattern starts over after 32 frames.
        for (int b = 0; b < 8; ++b)
            data[b] = static_cast<std::uint8_t>(i * 8 + b);
        log.append(frameOf(0x100 + std::uint32_t(i % 4), 8, start + i * spacingUs), data);
    }
    return log;
}

// The tests fill these by position, so the order of the members is part of their use. A
// repeatLimit of 0 is not off: repetitions are switched on from 0 upwards.
struct Options {
    bool hardware = false;
    bool fd = false;
    int repeatLimit = -1;  // repetitions off
    int repeatPauseMs = 0;
};

class Playback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // both must outlast this function.
        static int argc = 1;
        static char name[] = "rewynd_playback_test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app_;
        app_ = nullptr;
    }

    // Prepares the play list of the frames with the given identifiers and starts the run.
    void start(ReplayLog& log, std::vector<std::uint32_t> ids, const Options& options = {})
    {
        // The items of list_ point to frames of the log, so the caller's log has to live until the
        // run has ended. A failed ASSERT in this method leaves the method but not the test, which
        // then goes on to its wait.
        list_ = selectFrames(log, {std::move(ids), false, false});
        const BitrateSetting rate =
            options.fd ? BitrateSetting::fromIndex("FD 500-2000", 2, 17) : BitrateSetting::fromIndex("500.0", 2, 0);
        thread_ = std::make_unique<CanDataSendThread>(&sink_, options.hardware, options.fd, kNet, rate, 500, 2000);
        if (options.repeatLimit >= 0) {
            thread_->setRepeat(options.repeatLimit, options.repeatPauseMs);
            thread_->setRepeatEnabled(true);
        }
        QString message;
        ASSERT_TRUE(thread_->openPlaybackNet(&message)) << message.toStdString();
        // The conversion below derives the delays from the times, so overlaps have to be removed
        // first. The hardware conversion also needs the time stamp frequency, which is asked for
        // after the net is open.
        correctOverlap(list_, thread_->nominalKbit(), thread_->dataKbit());
        const auto problem = options.hardware ? convertForHardwareSchedule(list_, thread_->timestampFrequency())
                                              : convertForSoftwareSchedule(list_);
        ASSERT_FALSE(problem);
        thread_->setPlayList(&list_);
        ASSERT_TRUE(thread_->startSending());
    }

    // Every frame of the list, in order, as sent: the recorded bytes, the
    // rest of the frame's length zero.
    static void expectFrames(const std::vector<CMSG_X>& received, const PlayList& list, std::size_t passes = 1)
    {
        // An empty list passes with nothing received, and the loop with its division by the list
        // size is then not entered.
        ASSERT_EQ(received.size(), list.size() * passes);
        for (std::size_t i = 0; i < received.size(); ++i) {
            const ReplayFrame& f = *list[i % list.size()].frame;
            const CMSG_X& r = received[i];
            // The ESI flag of a logged frame describes its first sender and is left out of the
            // comparison.
            ASSERT_EQ(static_cast<std::uint32_t>(r.id), f.id & ~kIdFlagEsi) << i;
            // 0x9F keeps the CAN FD, remote or no-switch and length code bits and drops 0x60,
            // which the receiving side may set.
            ASSERT_EQ(r.len & 0x9F, f.len) << i;
            // A CAN FD frame goes out at the full length of its code: 13 recorded bytes with code
            // 10 give 16 on the bus, and bytes 13 to 15 must be zero.
            const std::size_t wire = f.isFd() ? dataLengthOfLen(f.len) : f.dataLength;
            for (std::size_t b = 0; b < wire; ++b)
                ASSERT_EQ(r.data[b], b < f.dataLength ? f.data()[b] : 0) << "frame " << i << " byte " << b;
        }
    }

    static inline QCoreApplication* app_ = nullptr;
    EventSink sink_;
    PlayList list_;
    // Declared last and so destroyed first: the thread holds pointers to sink_ and list_, which
    // must still exist while it shuts down.
    std::unique_ptr<CanDataSendThread> thread_;
};

TEST_F(Playback, EveryEnabledFrameOnceInOrderWithExactBytes)
{
    ReplayLog log;
    std::uint8_t bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xE0 + i);
    log.append(frameOf(0x7FF, kLenFd | 15, 1000), bytes);  // 64 bytes, all set
    log.append(frameOf(0x10, kLenFd | 10, 1000), bytes);  // 16 bytes, sent right after
    log.append(frameOf(kIdFlag29Bit | 0x1ABCDEF, 3, 2000), bytes);
    log.append(frameOf(0x12, 0x18, 3000), bytes);  // remote request
    log.append(frameOf(0x13, 8, 3000), bytes);  // disabled
    // A text log's 13 bytes in a frame of 16: the last three go out as
    // zeros, also from a send record that held 64 bytes before.
    ReplayFrame thirteen = frameOf(0x11, kLenFd | kLenRemoteOrNoBrs | 10, 4000);
    thirteen.dataLength = 13;
    log.append(thirteen, bytes);
    log.append(frameOf(0x7FF, kLenFd | 9, 5000), bytes);

    // Set up before the run starts, or the first frames could be gone before the receiver is on
    // the net.
    Receiver receiver;
    start(log, {0x7FF, 0x10, 0x11, kIdFlag29Bit | 0x1ABCDEF, 0x12}, {false, true});
    ASSERT_TRUE(sink_.waitForMode(10s));
    EXPECT_EQ(sink_.modes, std::vector<int>{kModeFinished});
    ASSERT_FALSE(sink_.plays.empty());
    // Seven frames were appended and 0x13 was not selected, so the last report names frame 6 and
    // no wait.
    EXPECT_EQ(sink_.plays.back(), (std::array<int, 3>{6, 6, 0}));
    EXPECT_EQ(sink_.errors, 0);
    expectFrames(receiver.frames(list_.size()), list_);
}

TEST_F(Playback, RepetitionsPlayTheListOnceMoreEach)
{
    ReplayLog log = spacedLog(10, 2000);
    Receiver receiver;
    // A limit of 2 counts repetitions, not passes: the list goes out three times, 30 frames
    // together.
    start(log, {0x100, 0x101, 0x102, 0x103}, {false, false, 2, 50});
    ASSERT_TRUE(sink_.waitForMode(20s));
    EXPECT_EQ(sink_.modes, std::vector<int>{kModeFinished});
    EXPECT_EQ(thread_->repeatCount(), 2);
    // Start values that the poll has to overwrite; both must come back as 0.
    int state = -1;
    int errorFrames = -1;
    EXPECT_TRUE(thread_->pollBusState(&state, &errorFrames));  // the virtual bus knows no errors
    EXPECT_EQ(state, 0);
    EXPECT_EQ(errorFrames, 0);
    int repetitionEvents = 0;
    for (const auto& p : sink_.plays)
        repetitionEvents += p == std::array<int, 3>{0, 1, 50};
    // The pause before a repetition reports progress 0, frame 1 and the 50 ms to wait, once for
    // each of the two.
    EXPECT_EQ(repetitionEvents, 2);
    expectFrames(receiver.frames(list_.size() * 3), list_, 3);
}

TEST_F(Playback, PauseAndResumeLoseNothing)
{
    ReplayLog log = spacedLog(40, 10000);
    Receiver receiver;
    start(log, {0x100, 0x101, 0x102, 0x103});
    // The frames take about 390 ms, so the pause has to begin right after the first report to fall
    // inside the run.
    ASSERT_TRUE(sink_.waitForPlay());
    thread_->setPaused(true);
    std::this_thread::sleep_for(500ms);
    thread_->setPaused(false);
    ASSERT_TRUE(sink_.waitForMode(20s));
    EXPECT_EQ(sink_.modes, std::vector<int>{kModeFinished});
    const std::vector<CMSG_X> frames = receiver.frames(list_.size());
    expectFrames(frames, list_);
    std::uint64_t longestGap = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        longestGap = std::max(longestGap, frames[i].timestamp - frames[i - 1].timestamp);
    // 400 × 10000 ticks are 400 ms, 100 ms less than the pause asked for, which leaves room for
    // scheduling.
    EXPECT_GE(longestGap, 400u * 10000);  // the pause shows in the receive time stamps (100 ns ticks)
}

TEST_F(Playback, StopEndsALongGapAtOnce)
{
    for (const bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware schedule" : "software schedule");
        // Ten minutes between the frames, longer than the test may take: a
        // stop that waited for the gap would end the test by its time limit.
        ReplayLog log = spacedLog(2, 600000000);
        // The sink serves both rounds. Without clearing, the waits below would return at once with
        // the reports of the first.
        sink_.modes.clear();
        sink_.plays.clear();
        start(log, {0x100, 0x101}, {hardware});
        ASSERT_TRUE(sink_.waitForPlay());
        thread_->requestStop();
        ASSERT_TRUE(sink_.waitForMode(60s));
        EXPECT_EQ(sink_.modes, std::vector<int>{kModeStopped});
        // The thread must go before the log of this round does, as its list points into it, and
        // the net is given back before the next round opens it.
        thread_.reset();
    }
}

TEST_F(Playback, StopDuringARepeatPause)
{
    ReplayLog log = spacedLog(2, 1000);
    // A ten-minute pause, longer than the test may take.
    start(log, {0x100, 0x101}, {false, false, 0, 600000});
    ASSERT_TRUE(sink_.waitForPlay());
    thread_->requestStop();
    // With the limit 0 the run repeats until stopped; a run that ended by itself would report
    // kModeFinished instead.
    ASSERT_TRUE(sink_.waitForMode(60s));
    EXPECT_EQ(sink_.modes, std::vector<int>{kModeStopped});
}

TEST_F(Playback, HardwareScheduleWithARepetition)
{
    ReplayLog log = spacedLog(50, 3000);
    Receiver receiver;
    start(log, {0x100, 0x101, 0x102, 0x103}, {true, false, 1, 0});
    ASSERT_TRUE(sink_.waitForMode(20s));
    EXPECT_EQ(sink_.modes, std::vector<int>{kModeFinished});
    EXPECT_EQ(thread_->repeatCount(), 1);
    // One repetition makes two passes of 50 frames, and they must follow each other without loss
    // although the pause is 0.
    expectFrames(receiver.frames(list_.size() * 2), list_, 2);
}

TEST_F(Playback, OpeningFailuresExplainThemselves)
{
    CanDataSendThread missing(&sink_, false, false, 200, BitrateSetting::fromIndex("500.0", 2, 0), 500, 0);
    QString message;
    EXPECT_FALSE(missing.openPlaybackNet(&message));
    EXPECT_EQ(message, "Cannot open Net 200");
    PlayList empty;
    missing.setPlayList(&empty);
    // Neither an open net nor a frame to send: starting has to be refused instead of ending in an
    // empty run.
    EXPECT_FALSE(missing.startSending());

    // 0x123456 is 1193046, and the message shows both forms. Its end holds the driver's error
    // number, so the check stops before it.
    CanDataSendThread badRate(&sink_, false, false, kNet, BitrateSetting::fromBaud("Odd", 0x123456), 500, 0);
    EXPECT_FALSE(badRate.openPlaybackNet(&message));
    EXPECT_TRUE(
        message.startsWith("Bitrate setting \"Odd\" (Index 1193046 - hex: $00123456)\nfailed with error hex: $"))
        << message.toStdString();
}

TEST_F(Playback, AProjectPlaysUnattended)
{
    const auto folder = orvek::test::makeScratchFolder("unattended");
    std::vector<test::LoggedFrame> frames;
    // Twelve frames cycle through 0x200 to 0x202. The project disables 0x201, which takes out four
    // and leaves the 8 expected at the end.
    for (int i = 0; i < 12; ++i)
        frames.push_back(test::classicFrame(0x200 + i % 3, {std::uint8_t(i)}, 1700000000LL * 1000000 + i * 2000));
    const std::string log = test::writeMonitorLog((folder / "run").string(), frames, 2, kNet);
    ASSERT_FALSE(log.empty());
    ProjectState state;
    state.dataFilePath = QString::fromStdString(log);
    state.netText = QStringLiteral("%1: virtual").arg(kNet);
    state.disabledIds = "0x201;";
    state.bitrate = BitrateSetting::fromIndex("500.0", 2, 0);
    state.bitrateChoiceName = "500.0";
    const QString project = QString::fromStdString((folder / "run.wydprj").string());
    QString message;
    ASSERT_TRUE(writeProjectFile(project, projectValuesOf(state), &message));

    std::vector<ImportMessage> messages;
    const std::unique_ptr<ProjectSession> session = openProjectUnattended(project, messages);
    ASSERT_TRUE(session);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(session->presets.net, kNet);
    const std::vector<CanNet> nets = enumerateCanNets();
    ASSERT_FALSE(nets.empty());
    PlaybackRequest request = playbackRequestOf(*session, nets, &sink_);
    EXPECT_EQ(request.net, kNet);
    EXPECT_EQ(request.bitrate.vylanBaud(), 2u);
    EXPECT_FALSE(request.hardwareSchedule);  // saved off

    Receiver receiver;
    // Fills the fixture's list_ and not a local one, because thread_ outlives the variables of
    // this test. The items point into the log held by session, which therefore has to stay until
    // the run has finished.
    PreparedPlayback prepared = preparePlayback(request, session->imported.log, session->table, list_);
    ASSERT_TRUE(prepared.thread) << (prepared.messages.empty() ? "" : prepared.messages[0].text.toStdString());
    thread_ = std::move(prepared.thread);
    ASSERT_TRUE(thread_->startSending());
    ASSERT_TRUE(sink_.waitForMode(10s));
    EXPECT_EQ(sink_.modes, std::vector<int>{kModeFinished});
    EXPECT_EQ(list_.size(), 8u);
    expectFrames(receiver.frames(list_.size()), list_);
}

TEST_F(Playback, PreparationMessages)
{
    ReplayLog log = spacedLog(4, 1000);
    ReplayFrame extended = frameOf(kIdFlag29Bit | 0x12345, 0, 9000000);
    // Length code 0 means no data bytes, so there is nothing to point to.
    log.append(extended, nullptr);
    IdStatisticsMap map;
    for (const ReplayFrame& f : log.frames())
        countFrame(map, f);
    IdTable table;
    table.reset(map);
    PlaybackRequest request;
    request.window = &sink_;
    request.net = kNet;
    request.bitrate = BitrateSetting::fromIndex("500.0", 2, 0);
    PlayList list;
    PreparedPlayback p = preparePlayback(request, log, table, list);
    ASSERT_EQ(p.messages.size(), 1u);
    // Nothing in the request claims support for 29-bit identifiers, so the one extended frame
    // stops the preparation before a thread is made.
    EXPECT_EQ(p.messages[0].text, "CAN Interface does not support 29-bit identifier!");
    EXPECT_FALSE(p.thread);

    request.net = -1;
    p = preparePlayback(request, log, table, list);
    // The extended frame is still enabled, yet the net's message comes first.
    EXPECT_EQ(p.messages.at(0).text, "Cannot open Net");

    for (int row = 0; row < table.rowCount(); ++row)
        table.setRowEnabled(row, false);
    request.net = kNet;
    p = preparePlayback(request, log, table, list);
    // With no row enabled there is nothing to play, which is no error: no message and no thread. A
    // caller has to check the thread and not the messages.
    EXPECT_TRUE(p.messages.empty());
    EXPECT_FALSE(p.thread);
}

}  // namespace
}  // namespace replay
