// The plot widget: zoom to markers, marker placement and dragging, the time
// labels, the legend, and curves painted at a cost bounded by pixels.

#include <qwt_legend.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_map.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

#include "curves/curve_channel.h"
#include "plot/channel_curve.h"
#include "plot/data_plot.h"
#include "plot/time_windows.h"

namespace {

// The count comes from times alone, so values must be at least as long.
std::shared_ptr<CurveChannel> offlineChannel(const std::vector<double>& times, const std::vector<double>& values)
{
    ChannelSetup setup;
    setup.size = int(times.size());
    setup.live = false;
    auto channel = std::make_shared<CurveChannel>(setup);
    channel->setPoints(times.data(), values.data(), int(times.size()));
    return channel;
}

}  // namespace

class DataPlotTest : public QObject {
    Q_OBJECT
private slots:
    void zoomToMarkers_data()
    {
        QTest::addColumn<double>("m1");
        QTest::addColumn<double>("m2");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // The span 0.3 is below the 0.5 window at index 5. Centred on 1.15, that window reaches
        // 0.25 to each side: 0.9 to 1.4.
        QTest::newRow("0.3 s") << 1.0 << 1.3 << 5 << 0.9 << 1.4;
        // A window equal to the span is not wide enough, so 0.5 moves on to the 1 s window at
        // index 6, centred on 1.75. M1 lies right of M2 here, so the order of the markers must not
        // matter.
        QTest::newRow("0.5 s takes the next wider") << 2.0 << 1.5 << 6 << 1.25 << 2.25;
        // No window exceeds 600000, so the last one is used: 300000 plus and minus 250000. Both
        // markers then lie outside the view.
        QTest::newRow("beyond the table") << 0.0 << 600000.0 << 23 << 50000.0 << 550000.0;
    }
    void zoomToMarkers()
    {
        QFETCH(double, m1);
        QFETCH(double, m2);
        QFETCH(int, index);
        QFETCH(double, from);
        QFETCH(double, to);
        DataPlot plot;
        QSignalSpy m1Spy(&plot, &DataPlot::signalUpdateShowMarker1Pos);
        plot.setMarker1Pos(m1);
        plot.setMarker2Pos(m2);
        // Placing M2 must not raise the signal of M1, so the count is still one after both calls.
        QCOMPARE(m1Spy.count(), 1);
        QCOMPARE(plot.zoomToMarkers(), index);
        const QwtScaleDiv& div = plot.axisScaleDiv(QwtPlot::xBottom);
        // qFuzzyCompare is relative and unsuited to comparing with zero; no expected bound in the
        // table is 0.
        QVERIFY(qFuzzyCompare(div.lowerBound(), from));
        QVERIFY(qFuzzyCompare(div.upperBound(), to));
    }

    void placingAndDraggingMarkers()
    {
        DataPlot plot;
        plot.resize(800, 400);
        plot.setTimeWindow(10, 10);
        plot.replot();
        plot.placeMarker1();
        plot.placeMarker2();
        QCOMPARE(plot.marker1Position(), 4.0);
        QCOMPARE(plot.marker2Position(), 6.0);
        QVERIFY(plot.marker1()->isVisible() && plot.marker2()->isVisible());

        // A drag starting midway moves M2; released far from any curve point
        // the marker is labelled with its name alone.
        const int midway = int(plot.transform(QwtPlot::xBottom, 5.0));
        plot.slotPickerMoved(QPoint(midway, 10));
        QCOMPARE(plot.marker1Position(), 4.0);
        // The spy starts after the first move, so it counts only the move to the target and the
        // release, which together must give one signal.
        QSignalSpy m2Spy(&plot, &DataPlot::signalUpdateShowMarker2Pos);
        const int target = int(plot.transform(QwtPlot::xBottom, 8.0));
        plot.slotPickerMoved(QPoint(target, 10));
        plot.slotPickerSelected(QPolygon({QPoint(target, 10)}));
        QCOMPARE(m2Spy.count(), 1);
        // The target passes through whole pixels. Ten seconds over less than 800 pixels make a
        // little more than 0.0125 s per pixel, so the tolerance covers a few pixels of rounding.
        QVERIFY(std::abs(plot.marker2Position() - 8.0) < 0.05);
        QCOMPARE(plot.marker2()->label().text(), QStringLiteral("M2"));

        // Without dragging (a live run) nothing moves.
        plot.setMarkerDraggingEnabled(false);
        plot.slotPickerMoved(QPoint(midway, 10));
        plot.slotPickerSelected(QPolygon({QPoint(midway, 10)}));
        QVERIFY(std::abs(plot.marker2Position() - 8.0) < 0.05);
    }

    void markerLabelNamesTheClosestPoint()
    {
        DataPlot plot;
        plot.resize(800, 400);
        plot.setTimeWindow(10, 10);
        // Newest first, as a refresh leaves them.
        auto channel = offlineChannel({9, 6, 3}, {50, 20, -10});
        // The plot deletes its attached items when it is destroyed, which is Qwt's default, so the
        // test does not delete the curve.
        auto* curve = new ChannelCurve(channel, QStringLiteral("Speed"));
        curve->attach(&plot);
        plot.show();
        // Layout and scales must have settled before the positions below are turned into pixels,
        // or the pick would miss the point.
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.replot();
        plot.placeMarker1();
        const QPoint near(int(plot.transform(QwtPlot::xBottom, 6.0)), int(plot.transform(QwtPlot::yLeft, 20.0)));
        plot.slotPickerMoved(near);
        plot.slotPickerSelected(QPolygon({near}));
        const QString label = plot.marker1()->label().text();
        // The point at 6 s is the middle one of three, array index 1, so the index in the label
        // counts from one. Only the start of the label is compared.
        QVERIFY2(label.startsWith(QStringLiteral("M1 near index 2 (Speed)\n(6.0000,20)")), qPrintable(label));
    }

    void timeLabelsHaveThreeDecimals()
    {
        BottomScaleDraw draw;
        QCOMPARE(draw.label(1.23456).text(), QStringLiteral("1.235"));
        QCOMPARE(draw.label(-2).text(), QStringLiteral("-2.000"));
    }

    void oneLegendHoweverOftenSwitchedOn()
    {
        DataPlot plot;
        plot.setLegendVisible(true);
        plot.setLegendVisible(true);
        QCOMPARE(plot.findChildren<QwtLegend*>().size(), 1);
        plot.setLegendVisible(false);
        // The check runs without returning to the event loop, so the legend must be gone at once;
        // hiding it or deleting it later would fail.
        QVERIFY(plot.findChildren<QwtLegend*>().isEmpty());
        QVERIFY(!plot.legendVisible());
    }

    void legendClickNamesTheCurve()
    {
        DataPlot plot;
        auto channel = offlineChannel({1, 0}, {1, 1});
        auto* curve = new ChannelCurve(channel, QStringLiteral("A"));
        curve->attach(&plot);
        QList<QwtPlotCurve*> clicked;
        connect(&plot, &DataPlot::signalLegendClicked, this, [&](QwtPlotCurve* c) { clicked.append(c); });
        plot.slotLegendClicked(curve);
        // A marker is a plot item but no curve, so this click must add nothing to the list.
        plot.slotLegendClicked(plot.marker1());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0], static_cast<QwtPlotCurve*>(curve));
    }

    void paintingIsBoundedByPixels()
    {
        const int n = 100000;
        std::vector<double> x(static_cast<std::size_t>(n));
        std::vector<double> y(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            x[std::size_t(i)] = 100.0 - i * 0.001;  // newest first, half of them left of the window
            // The values cycle through 0 to 60 in steps of 10. One pixel column spans 0.05 s,
            // about 50 points, so each column sees the whole cycle.
            y[std::size_t(i)] = (i % 7) * 10.0;
        }
        QwtScaleMap xMap;
        xMap.setPaintInterval(0, 1000);
        xMap.setScaleInterval(50, 100);
        QwtScaleMap yMap;
        // The paint interval is reversed because pixel rows grow downwards: -100 maps to 400 and
        // 100 maps to 0.
        yMap.setPaintInterval(400, 0);
        yMap.setScaleInterval(-100, 100);
        const QPolygonF points = reduceToPixelColumns(x.data(), y.data(), n, xMap, yMap);
        // At most four points per column, with three columns to spare over the 1000 painted: 4012
        // points from 100000 samples.
        QVERIFY2(points.size() <= 4 * 1003, qPrintable(QString::number(points.size())));
        // The extremes of every column survive.
        double low = 1e9;
        double high = -1e9;
        for (const QPointF& p : points) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
        // With the reversed axis the largest pixel row belongs to the smallest value: 0 maps to
        // 200 and 60 maps to 80.
        QCOMPARE(high, yMap.transform(0));
        QCOMPARE(low, yMap.transform(60));
    }

    void timeWindowTable()
    {
        QCOMPARE(timeWindowAbove(0.3), 5);
        QCOMPARE(timeWindowAbove(0.5), 6);
        QCOMPARE(timeWindowAbove(1e9), 23);
        QCOMPARE(kTimeWindows[23], 500000.0);
    }
};

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DataPlotTest)
#include "data_plot_test.moc"
