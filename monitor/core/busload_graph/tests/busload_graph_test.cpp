// The bus-load graph: its samples, its ring between the poll thread and the
// GUI thread, and its curve modes.
#include "busload_graph/busload_graph.h"
#include "busload_graph/busload_samples.h"
#include "busload_graph/graph_options_dlg.h"

#include <QComboBox>
#include <QtTest>

#include <thread>

class BusLoadGraphTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samplesArePercentagesOfWhatTheBitRatesAllow()
    {
        QCOMPARE(busload::Percent(104.6), 100);
        QCOMPARE(busload::Percent(-3), 0);
        QCOMPARE(busload::Percent(49.5), 50);
        // Integer division gives 10638, the rounded value of 10638.3.
        QCOMPARE(busload::MaxFps(500, 0), 500000 / 47);
        QCOMPARE(busload::MaxFps(500, 2000), 13699);  // 0.01 / (30 / 500000 + 26 / 2000000) * 100
        QCOMPARE(busload::MaxFps(0, 0), 0);

        GraphSampleInput input;
        input.busLoad = 33.4;
        // At 500 kbit/s one per cent is about 106.38 frames per second. Received 1063.8 makes 10,
        // transmitted 531.9 makes 5, and their sum 15; the rates sit in different kinds to show
        // that all are added.
        input.receivedRates[0] = 1000;
        input.receivedRates[2] = 63.8;
        input.transmittedRates[1] = 1063.8 / 2;
        input.nominalKbit = 500;
        const auto samples = busload::Samples(input);
        QCOMPARE(samples[busload::kBusLoad], 33);
        QCOMPARE(samples[busload::kFpsRx], 10);
        QCOMPARE(samples[busload::kFpsTx], 5);
        QCOMPARE(samples[busload::kFps], 15);
        // No known rate: no division by zero, just empty frame-rate curves.
        input.nominalKbit = 0;
        QCOMPARE(busload::Samples(input)[busload::kFps], 0);
    }

    void aLaggingGuiLosesOldSamplesButNeverTheRing()
    {
        CBusLoadGraph graph;
        graph.resize(400, 60);
        GraphSampleInput input;
        input.nominalKbit = 500;
        std::thread poll([&] {
            for (int i = 0; i < 300; ++i) {
                input.busLoad = i % 100;
                graph.AddSample(input);
            }
        });
        // Joining before the event loop runs means that nothing is drained yet. Of 300 samples the
        // ring keeps the newest 255, as one entry stays free to tell full from empty.
        poll.join();
        QCOMPARE(graph.Pending(), CBusLoadGraph::kRingSize - 1);
        // Runs the event loop, where the single posted call takes out all 255 samples.
        QTRY_COMPARE(graph.Pending(), 0);
        const GraphCurve* load = graph.Curve(busload::kBusLoad);
        QCOMPARE(int(load->samples.size()), CBusLoadGraph::kRingSize - 1);
        // The last sample was i = 299, and 299 % 100 is 99.
        QCOMPARE(load->samples.back(), 99);

        graph.Empty();
        QVERIFY(graph.Curve(busload::kBusLoad)->samples.empty());
        QCOMPARE(graph.Pending(), 0);
    }

    void curveModesShowHideAndDrawBars()
    {
        CBusLoadGraph graph;
        QVERIFY(!graph.Curve(busload::kFpsTx)->visible);
        graph.SetCurveModes(1, 0, 2, 0);
        QVERIFY(graph.Curve(busload::kFpsTx)->visible);
        QVERIFY(graph.GetBarMode(busload::kFpsTx));
        graph.SetCurveModes(0, 0, 0, 0);
        QVERIFY(!graph.Curve(busload::kBusLoad)->visible);

        GraphSampleInput input;
        input.nominalKbit = 500;
        // One sample sets the maximum frame rate at once, though the countdown posts no drawing
        // call until the second.
        graph.AddSample(input);
        graph.ShowOptions(QPoint(5, 5));
        auto* options = graph.findChild<CGraphOptionsDlg*>();
        QVERIFY(options);
        QCOMPARE(options->maxFpsText(), QStringLiteral("Max-fps = 10638"));
        options->modeBox(3)->setCurrentIndex(2);
        // Emitted by hand, because setCurrentIndex does not raise activated and the graph would
        // never hear of the change.
        Q_EMIT options->modeBox(3)->activated(2);
        QVERIFY(graph.GetBarMode(busload::kFpsRx));
    }
};

QTEST_MAIN(BusLoadGraphTest)
#include "busload_graph_test.moc"
