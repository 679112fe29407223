// The statistics pane over the live statistics engine while another
// process sends on the virtual net: the start placeholder before the first
// start, the layout of the interface with grouped counts during the run, and the
// last values under " Statistics offline" after the stop.
#include "acquisition/acquisition_engine.h"
#include "dialogs/statistics_form_view.h"
#include "test_net.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kNet = 42;

int rowOf(CStatisticsFormView& view, const QString& label)
{
    for (int row = 0; row < view.ItemCount(); ++row)
        if (view.CellText(row, 0) == label)
            return row;
    return -1;
}

std::uint64_t countOf(const QString& text)
{
    return QString(text).remove(' ').toULongLong();
}

}  // namespace

class StatisticsViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheRunOfTheNetAndKeepsItAfterTheStop();
};

void StatisticsViewTest::showsTheRunOfTheNetAndKeepsItAfterTheStop()
{
    TestNet net{kNet};
    AcquisitionEngine engine{net};
    engine.Settings().programVersion = {1, 10};
    CStatisticsFormView view(engine.Statistics(), nullptr);
    int saves = 0;
    view.saveStatistics = [&] { ++saves; };
    view.resize(420, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QCOMPARE(view.HeaderText(0), QString("Statistics offline"));
    QCOMPARE(view.ItemCount(), 1);
    QCOMPARE(view.CellText(0, 0), QString("(press \"start\" to begin stat's)"));
    QVERIFY(!view.List()->isEnabled());

    QVERIFY2(engine.StartAcquisition(false), net.messages.empty() ? "" : net.messages[0].c_str());
    CStatisticsEngine& statistics = engine.Statistics();
    QVERIFY(statistics.StatisticsAvailable());
    view.SetOnline(statistics.StatisticsAvailable(), statistics.PollsTransceiverDelay());
    QCOMPARE(view.HeaderText(0), QString("    Reset ..."));
    // The virtual net is a CAN FD one when the engine polls its delay compensation.
    QCOMPARE(view.ItemCount(), statistics.PollsTransceiverDelay() ? 41 : 34);
    QVERIFY(view.List()->isEnabled());

    constexpr int kFrames = 5000;
    orvek::test::ChildProcess sender(orvek::test::binPath("frame_sender"),
                                     {std::to_string(kNet), std::to_string(kFrames)});
    QCOMPARE(sender.waitForExit(60s).value_or(-1), 0);
    const int total = rowOf(view, "Total Frames");
    QVERIFY(total > 0);
    // Only the engine's queued notifications make the view read again.
    QTRY_VERIFY_WITH_TIMEOUT(countOf(view.CellText(total, 1)) >= kFrames + 2, 30000);
    const QRegularExpression grouped("^\\d{1,3}( \\d{3})+$");
    QVERIFY2(grouped.match(view.CellText(total, 1)).hasMatch(), qPrintable(view.CellText(total, 1)));
    QVERIFY(grouped.match(view.CellText(rowOf(view, "Total Bits"), 1)).hasMatch());
    QCOMPARE(view.CellText(rowOf(view, "Controller Status | Bitrate"), 1), QString("Ok"));
    QVERIFY(view.CellText(rowOf(view, "Last update"), 1).contains(':'));

    engine.StopAcquisition();
    view.SetOffline();
    QCOMPARE(view.HeaderText(0), QString(" Statistics offline"));
    QVERIFY(view.IsUnavailable());
    QVERIFY(countOf(view.CellText(total, 1)) >= kFrames + 2);
    view.OnHeaderClicked(1);
    QCOMPARE(saves, 1);
}

QTEST_MAIN(StatisticsViewTest)
#include "statistics_view_test.moc"
