// The frame list over the live capture buffer while another process fills
// the virtual net: the row count follows the buffer, the newest row stays in
// view, one refresh is pending at a time, and the GUI thread keeps
// answering while the bus is full.
#include "acquisition/acquisition_engine.h"
#include "core/capture_lock.h"
#include "framelist/frame_list.h"
#include "test_net.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <QHeaderView>
#include <QTest>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using framelist::FrameListRefresh;

constexpr std::int32_t kNet = 42;
constexpr int kFrames = 200000;  // one sender's frames
constexpr std::uint32_t kCapacity = 50000;  // the ring fills and keeps turning

std::uint32_t storedCount(CCaptureBuffer& capture)
{
    std::lock_guard lock(g_captureLock);
    return capture.GetCount();
}

}  // namespace

class FrameListStreamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newestRowIsInViewAfterOneRefresh();
    void rowCountFollowsTheCaptureBufferWhileTheBusIsFull();
};

// A whole burst taken in one refresh still scrolls to its end.
void FrameListStreamTest::newestRowIsInViewAfterOneRefresh()
{
    CCaptureBuffer capture;
    QVERIFY(capture.Resize(10000, 0));
    framelist::CFrameRowCache cache;
    framelist::CFrameListCtrl list(cache);
    framelist::FrameListModel model(cache);
    list.setModel(&model);
    list.resize(600, 300);
    FrameListRefresh refresh(list, model, cache);
    refresh.SetCapture(&capture);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    std::vector<CMSG> records(3000);
    std::vector<FrameTimeRecord> flags(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].id = static_cast<std::int32_t>(0x100 + i % 0x100);
        records[i].len = 8;
        flags[i].flags = 8;
    }
    FrameTimeRecord batchTime{};
    batchTime.frameNumber = 1;
    {
        std::lock_guard lock(g_captureLock);
        capture.InsertFrames(records.data(), batchTime, flags.data(), nullptr, nullptr, 3000);
    }
    refresh.RefreshNow();
    QCOMPARE(model.rowCount(), 3000);
    QVERIFY(list.viewport()->rect().intersects(list.visualRect(model.index(2999, 0))));
}

void FrameListStreamTest::rowCountFollowsTheCaptureBufferWhileTheBusIsFull()
{
    TestNet net{kNet};
    AcquisitionEngine engine{net};
    engine.Settings().programVersion = {1, 10};
    engine.Settings().backBufferFrames = kCapacity;
    engine.Settings().backBufferChanged = true;
    CCaptureBuffer& capture = engine.Capture();

    framelist::CFrameRowCache cache;
    framelist::CFrameListCtrl list(cache);
    framelist::FrameListModel model(cache);
    list.setModel(&model);
    list.resize(900, 400);
    FrameListRefresh refresh(list, model, cache);
    refresh.SetCapture(&capture);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Notifications come from the receive thread; at most one may be outstanding.
    int outstanding = 0;
    int mostOutstanding = 0;
    engine.SetFramesAvailable([&](std::uint32_t, std::uintptr_t, std::intptr_t) {
        QMetaObject::invokeMethod(
            &list,
            [&] {
                mostOutstanding = std::max(mostOutstanding, ++outstanding);
                refresh.OnFramesAvailable();
            },
            Qt::QueuedConnection);
    });
    connect(&refresh, &FrameListRefresh::refreshed, &list, [&](std::uint32_t) { outstanding = 0; });
    QTimer statusLine;
    connect(&statusLine, &QTimer::timeout, &refresh, &FrameListRefresh::OnStatusTick);
    statusLine.start(100);

    // The GUI thread keeps answering while the bus is full: a test timer
    // counts its ticks and the list its refreshes while the ring is full.
    // (How long a refresh keeps the GUI thread is measured by the benchmark
    // frame_list_refresh.)
    int ticksWhileFull = 0;
    int refreshesWhileFull = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] { ticksWhileFull += storedCount(capture) == kCapacity ? 1 : 0; });
    connect(&refresh, &FrameListRefresh::refreshed, &list,
            [&](std::uint32_t count) { refreshesWhileFull += count == kCapacity ? 1 : 0; });

    QVERIFY2(engine.StartAcquisition(false), net.messages.empty() ? "" : net.messages[0].c_str());
    probe.start(20);
    // Senders follow one another until all of that was seen: a busy machine
    // loses frames of a full bus, so one sender alone may not fill the ring.
    std::unique_ptr<orvek::test::ChildProcess> sender;
    std::uint32_t rowsDuringRun = 0;
    const auto seen = [&] { return ticksWhileFull >= 3 && refreshesWhileFull >= 2 && rowsDuringRun > 0; };
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!seen() && std::chrono::steady_clock::now() < deadline) {
        if (!sender || !sender->running()) {
            if (sender)
                QCOMPARE(sender->waitForExit(10s).value_or(-1), 0);
            sender = std::make_unique<orvek::test::ChildProcess>(
                orvek::test::binPath("frame_sender"),
                std::vector<std::string>{std::to_string(kNet), std::to_string(kFrames)});
        }
        QTest::qWait(50);
        if (sender->running())
            rowsDuringRun = std::max<std::uint32_t>(rowsDuringRun, model.rowCount());
    }
    sender.reset();  // the bus goes quiet
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<std::uint32_t>(model.rowCount()), storedCount(capture), 60000);
    probe.stop();
    engine.StopAcquisition();

    QVERIFY2(seen(), qPrintable(QStringLiteral("ticks %1, refreshes %2 with the ring full, rows during the run %3")
                                    .arg(ticksWhileFull)
                                    .arg(refreshesWhileFull)
                                    .arg(rowsDuringRun)));
    QCOMPARE(storedCount(capture), kCapacity);
    QVERIFY2(mostOutstanding <= 1, "more than one frames-available notification at a time");

    // The newest frame is in view and shows its texts. (Under load the
    // receiver may lose frames of a full bus, so the texts are compared with
    // what the buffer holds.)
    // Frames taken after the last refresh show at the next one, which the
    // adaptive interval may put several hundred ms away: take it now.
    refresh.RefreshNow();
    QTest::qWait(100);
    const int last = model.rowCount() - 1;
    const QRect lastRow = list.visualRect(model.index(last, 0));
    QVERIFY(lastRow.isValid());
    QVERIFY(list.viewport()->rect().intersects(lastRow));
    CapturedFrame frame{};
    FrameTimeRecord time{};
    std::uint32_t one = 1;
    capture.GetFrames(static_cast<std::uint32_t>(last), false, &frame, &time, nullptr, nullptr, one, nullptr);
    QCOMPARE(one, 1u);
    framelist::FrameCells cells;
    std::string eventText;
    framelist::FormatFrameColumns(time, frame, {}, cells, eventText);
    QCOMPARE(model.index(last, framelist::kColumnFrameNumber).data().toString(),
             QString::fromLatin1(cells[framelist::kColumnFrameNumber].Text()));
    QCOMPARE(model.index(last, framelist::kColumnId).data().toString(),
             QString::asprintf(frame.id & kIdFlag29Bit ? "%08X" : "%03X", frame.id & kIdNumberMask));
}

QTEST_MAIN(FrameListStreamTest)
#include "frame_list_stream_test.moc"
