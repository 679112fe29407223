// A test host on net 42: answers the selection dialog offscreen, drains the
// ring as the thread messages say, while another process sends frames and
// a handle of its own watches the net.
#include "entry_time.h"
#include "rx_ring.h"
#include "tavrel/tavrel.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"
#include "vylan/vylan.h"
#include "win/thread_message.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kNet = 42;
// start puts this id into the record; kDriverId + 1 serves the tests as an id that was not
// started.
constexpr uint32_t kDriverId = 5;

struct DialogSeen {
    QString title;
    QStringList nets;
    int listRows = 0;
    bool listEnabled = true;
    QString libraryVersion;
};

}  // namespace

class HostTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startReceiveScreenProduceAndStop();
    void illegalBaudIndexAndCancelGiveTheirTexts();

private:
    // Answers the next selection dialog: OK on net 42, or Cancel.
    void answerDialog(bool ok);
    void start(DNetTestStartRecord& record, uint8_t baudIndex, bool ok);
    void send(const std::vector<int>& ids);
    std::vector<DNetTestRxEntry> drain(size_t expected, int timeoutMs = 10000);
    std::vector<CMSG_T> watch(size_t expected);
    uint32_t bitRate();
    std::vector<win::MSG> queuedMessages();
    int pendingMessages(uint32_t message);
    DNetTestRxRing* announcedRing();

    // Opened in initTestCase and shared by both tests; it sees the frames on the net independently
    // of the driver under test.
    VYLAN_HANDLE watcher = VYLAN_NO_HANDLE;
    DialogSeen seen;
};

void HostTest::initTestCase()
{
    win::MSG message;
    win::PeekMessage(message, win::PM_NOREMOVE);  // this thread's queue
    QCOMPARE(canOpen(kNet, 0, 100, 1000, 1000, 5000, &watcher), VYLAN_SUCCESS);
    // The 2048 standard 11-bit identifiers, so that watch also gets the frames the driver screens
    // out.
    for (int32_t id = 0; id < 2048; ++id)
        canIdAdd(watcher, id);
}

void HostTest::cleanupTestCase()
{
    canClose(watcher);
}

// Must run before DNetTest_StartDrv, which does not return until its dialog is answered: the timer
// started here fires in the dialog's own event loop, every 20 ms, until a visible selection dialog
// turns up.
void HostTest::answerDialog(bool ok)
{
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, ok] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("DialogSelectCanHardware") || !window->isVisible())
                continue;
            // Stopped before the click, so the dialog is answered once; deleteLater because this
            // code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            seen.title = window->windowTitle();
            auto* combo = window->findChild<QComboBox*>(QStringLiteral("control1007"));
            auto* list = window->findChild<QTreeWidget*>(QStringLiteral("control1006"));
            seen.nets.clear();
            for (int i = 0; i < combo->count(); ++i)
                seen.nets << combo->itemText(i);
            seen.listRows = list->topLevelItemCount();
            seen.listEnabled = list->isEnabled();
            seen.libraryVersion = window->findChild<QLabel*>(QStringLiteral("control1012"))->text();
            // Matched by its beginning because the entry goes on after the number, with an opening
            // bracket.
            combo->setCurrentIndex(combo->findText(QStringLiteral("Net  42"), Qt::MatchStartsWith));
            window->findChild<QPushButton*>(QString::fromLatin1(ok ? "control1003" : "control1004"))->click();
            // The window list may hold windows the click has destroyed, so the loop must not go
            // on.
            return;
        }
    });
    poll->start(20);
}

// Serves successful and failed starts alike: DNetTest_StartDrv returns 1 and posts the started
// message in both cases, and record.result tells them apart. The message carries the record's
// address, so the record has to live until the message is read.
void HostTest::start(DNetTestStartRecord& record, uint8_t baudIndex, bool ok)
{
    std::memset(&record, 0, sizeof record);
    record.threadId = win::GetCurrentThreadId();
    record.driverId = kDriverId;
    record.baudIndex = baudIndex;
    answerDialog(ok);
    QCOMPARE(DNetTest_StartDrv(&record), 1);
    win::MSG message;
    QVERIFY(win::PeekMessage(message, win::PM_REMOVE));
    QCOMPARE(message.message, DNETTEST_MSG_STARTED);
    QCOMPARE(message.lParam, int64_t(intptr_t(&record)));
}

// Waits for the sender to end, so its frames are written on return. Identifiers travel as decimal
// text: 0x123 becomes 291.
void HostTest::send(const std::vector<int>& ids)
{
    std::vector<std::string> args{std::to_string(kNet)};
    for (int id : ids)
        args.push_back(std::to_string(id));
    QCOMPARE(orvek::test::runProgram(orvek::test::binPath("tavrel_sender").string(), args).exitCode, 0);
}

// Gives back fewer entries than expected when the time runs out, and can give more, since a ring
// once announced is emptied completely.
std::vector<DNetTestRxEntry> HostTest::drain(size_t expected, int timeoutMs)
{
    std::vector<DNetTestRxEntry> entries;
    QElapsedTimer timer;
    timer.start();
    while (entries.size() < expected && timer.elapsed() < timeoutMs) {
        if (!win::WaitMessage(200))
            continue;
        win::MSG message;
        win::PeekMessage(message, win::PM_REMOVE);
        if (message.message != DNETTEST_MSG_RX || message.wParam != kDriverId)
            continue;
        auto* ring = reinterpret_cast<DNetTestRxRing*>(message.lParam);
        DNetTestRxEntry entry{};
        // Taking entries until the ring is empty is essential: the driver announces only the entry
        // that turns an empty ring non-empty, so entries left behind would bring no further
        // message.
        while (tavrel::takeEntry(*ring, entry))
            entries.push_back(entry);
    }
    return entries;
}

// Each send needs a watch for the same number of frames, even if the result is dropped; otherwise
// the leftovers would head the next result. A failed read ends the list early.
std::vector<CMSG_T> HostTest::watch(size_t expected)
{
    std::vector<CMSG_T> frames;
    while (frames.size() < expected) {
        CMSG_T frame{};
        int32_t count = 1;
        if (canReadT(watcher, &frame, &count, nullptr) != VYLAN_SUCCESS)
            break;
        frames.push_back(frame);
    }
    return frames;
}

uint32_t HostTest::bitRate()
{
    uint32_t baud = 0;
    canGetBaudrate(watcher, &baud);
    return baud;
}

// The queued messages, leaving the queue as it was.
std::vector<win::MSG> HostTest::queuedMessages()
{
    win::MSG taken;
    std::vector<win::MSG> queued;
    while (win::PeekMessage(taken, win::PM_REMOVE))
        queued.push_back(taken);
    for (const win::MSG& again : queued)
        win::PostThreadMessage(win::GetCurrentThreadId(), again.message, again.wParam, again.lParam);
    return queued;
}

// Counts without consuming, so drain still finds the announcement afterwards.
int HostTest::pendingMessages(uint32_t message)
{
    const auto queued = queuedMessages();
    return int(std::count_if(queued.begin(), queued.end(), [&](const win::MSG& m) { return m.message == message; }));
}

// The ring of the first queued receive message; none without one.
DNetTestRxRing* HostTest::announcedRing()
{
    for (const win::MSG& m : queuedMessages())
        if (m.message == DNETTEST_MSG_RX && m.wParam == kDriverId)
            return reinterpret_cast<DNetTestRxRing*>(m.lParam);
    return nullptr;
}

void HostTest::startReceiveScreenProduceAndStop()
{
    DNetTestStartRecord record;
    start(record, 0, true);
    QCOMPARE(seen.title, QStringLiteral("Orvek CAN Hardware"));
    QVERIFY(!seen.listEnabled);
    QVERIFY(seen.listRows >= 1);
    QVERIFY2(!seen.nets.filter(QStringLiteral("Net  42 (")).isEmpty(), qPrintable(seen.nets.join(',')));
    QVERIFY(!seen.libraryVersion.isEmpty());
    QCOMPARE(record.result, 1u);
    QCOMPARE(record.timeWrapMs, 0xFFFFFFFFu);
    QCOMPARE(record.timeWrapUs, 999u);
    QCOMPARE(bitRate(), 6u);

    // Started again with the same id: only the message again, no dialog.
    QCOMPARE(DNetTest_StartDrv(&record), 1);
    // One, because start already removed the first; this one stays queued until a later drain
    // discards it.
    QCOMPARE(pendingMessages(DNETTEST_MSG_STARTED), 1);

    // The DeviceNet rates.
    QCOMPARE(DNetTest_ReConfig(kDriverId, 1), 1);
    QCOMPARE(bitRate(), 4u);
    QCOMPARE(DNetTest_ReConfig(kDriverId, 2), 1);
    QCOMPARE(bitRate(), 2u);
    QCOMPARE(DNetTest_ReConfig(kDriverId, 3), 0);
    QCOMPARE(DNetTest_ReConfig(kDriverId + 1, 0), 0);
    QCOMPARE(bitRate(), 2u);
    QCOMPARE(DNetTest_ReConfig(kDriverId, 0x100), 1);  // only the low 8 bits count
    QCOMPARE(bitRate(), 6u);

    // Frames from the sender, with the times of their timestamps.
    uint64_t frequency = 0;
    QCOMPARE(canIoctl(watcher, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency), VYLAN_SUCCESS);
    send({0x123, 0x7FF, 0x001});
    const auto sent = watch(3);
    const auto entries = drain(3);
    QCOMPARE(entries.size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(int(entries[i].id), sent[i].id);
        QCOMPARE(uint8_t(entries[i].len), uint8_t(3));
        QCOMPARE(uint8_t(entries[i].data[0]), sent[i].data[0]);
        QCOMPARE(uint8_t(entries[i].data[2]), sent[i].data[2]);
        QCOMPARE(uint8_t(entries[i].data[3]), uint8_t(0));
        const tavrel::EntryTime time = tavrel::entryTime(sent[i].timestamp, frequency);
        QCOMPARE(uint32_t(entries[i].milliseconds), time.milliseconds);
        QCOMPARE(uint32_t(entries[i].microseconds), time.microseconds);
        // Both fields together make whole microseconds: 12,345 ticks at 10 MHz are 1 ms and 234
        // us, or 1234, which is also 12,345 / 10 without its fraction.
        QCOMPARE(uint64_t(entries[i].milliseconds) * 1000 + entries[i].microseconds,
                 uint64_t(sent[i].timestamp / (frequency / 1000000)));
    }

    // Screening: mask 0x07F0, code 0x123 lets the identifiers ending in 3 pass.
    DNetTest_SetScreen(0x07F0, 0x123, kDriverId);
    // Set mask bits are ignored, so 0x07F0 leaves the lowest four bits to compare with the code's
    // 3: 0x013 and 0x7F3 match, 0x124 ends in 4 and does not.
    send({0x013, 0x124, 0x7F3});
    watch(3);
    auto screened = drain(2);
    QCOMPARE(screened.size(), size_t(2));
    QCOMPARE(int(screened[0].id), 0x013);
    QCOMPARE(int(screened[1].id), 0x7F3);
    DNetTest_SetScreen(0xFFFF, 0, kDriverId);  // nothing passes
    // 0xFFFF is a case of its own: by the rule that set bits are ignored it would let everything
    // through.
    send({0x000, 0x003});
    watch(2);
    QCOMPARE(drain(1, 500).size(), size_t(0));
    DNetTest_SetScreen(0x7FF, 0, kDriverId);  // everything passes

    // A full ring: 63 entries wait, one announcement; draining lets the rest in.
    std::vector<int> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(i);
    send(many);
    watch(100);
    // However long the driver takes on a busy machine: its ring full.
    QVERIFY(orvek::test::waitUntil([&] {
        DNetTestRxRing* ring = announcedRing();
        // The mask handles wrapped indexes: write 4 and read 5 differ by -1, and -1 & 63 is 63.
        return ring &&
               ((std::atomic_ref(ring->writeIndex).load() - std::atomic_ref(ring->readIndex).load()) & 63u) == 63u;
    }));
    QCOMPARE(pendingMessages(DNETTEST_MSG_RX), 1);  // only when the ring turned non-empty
    win::MSG message;
    do
        QVERIFY(win::PeekMessage(message, win::PM_REMOVE));
    while (message.message != DNETTEST_MSG_RX);
    // Posted back for drain, because the driver sends no second announcement while the ring still
    // holds entries.
    win::PostThreadMessage(win::GetCurrentThreadId(), message.message, message.wParam, message.lParam);
    auto* ring = reinterpret_cast<DNetTestRxRing*>(message.lParam);
    QCOMPARE((ring->writeIndex - ring->readIndex) & 63u, 63u);
    // The first 63 come from the waiting ring, the other 37 as freed slots let the driver go on.
    const auto all = drain(100);
    QCOMPARE(all.size(), size_t(100));
    for (int i = 0; i < 100; ++i)
        QCOMPARE(int(all[size_t(i)].id), i);

    // Produce: the frame as the host gives it.
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Returns 0 for success, unlike DNetTest_StartDrv and DNetTest_ReConfig with their 1. Only the
    // low 11 bits of the identifier count: 0xFA5 goes out as 0x7A5, and the fourth data byte stays
    // zero because the length is 3.
    QCOMPARE(DNetTest_Produce(3, 0x7A5 | 0x800, data, kDriverId), 0);
    // Without data the frame goes out with length 0, although 8 was asked for.
    QCOMPARE(DNetTest_Produce(8, 0x10, nullptr, kDriverId), 0);
    QVERIFY(DNetTest_Produce(3, 0x11, data, kDriverId + 1) != 0);
    const auto produced = watch(2);
    QCOMPARE(produced[0].id, 0x7A5);
    QCOMPARE(produced[0].len, uint8_t(3));
    QCOMPARE(produced[0].data[2], uint8_t(3));
    QCOMPARE(produced[0].data[3], uint8_t(0));
    QCOMPARE(produced[1].id, 0x10);
    QCOMPARE(produced[1].len, uint8_t(0));

    DNetTest_StopDrv(kDriverId);
    // The net loses its rate although the watcher still holds a handle on it.
    QCOMPARE(bitRate(), VYLAN_NO_BAUDRATE);
}

void HostTest::illegalBaudIndexAndCancelGiveTheirTexts()
{
    DNetTestStartRecord record;
    start(record, 3, true);
    QCOMPARE(record.result, 0u);
    QCOMPARE(QString::fromLatin1(record.errorText),
             QStringLiteral("Orvek VYLAN wrapper:\nIllegal DeviceNet baudrate '3' provided"));

    // A cancelled dialog leads to an open of net -1; the library's text for that failure is
    // checked only for being there.
    start(record, 0, false);
    QCOMPARE(record.result, 0u);
    QVERIFY2(QString::fromLatin1(record.errorText)
                 .startsWith(QStringLiteral("Orvek VYLAN wrapper:\ncanOpen(-1) for interface -> ")),
             record.errorText);
    QVERIFY(std::strlen(record.errorText) > std::strlen("Orvek VYLAN wrapper:\ncanOpen(-1) for interface -> "));
    QCOMPARE(DNetTest_ReConfig(kDriverId, 0), 0);  // nothing installed
}

QTEST_MAIN(HostTest)
#include "host_test.moc"
