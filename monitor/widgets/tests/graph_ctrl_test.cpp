// The strip chart: its limits, its samples and what it paints.
#include "widgets/graph_ctrl.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QColor kRed(0xFF, 0, 0);
const QColor kBlue(0, 0, 0xFF);

// A chart without grid and title, so that only curves are painted.
struct Chart {
    // The pixel positions in the tests depend on these numbers: 50 rows of height, four columns
    // per sample, curve 0 red and curve 1 blue.
    Chart()
    {
        graph.m_bShowGrid = false;
        graph.SetBackgroundColor(Qt::white);
        graph.SetStep(4);
        graph.resize(301, 50);
        graph.AddCurve(0, kRed, 1, "red");
        graph.AddCurve(1, kBlue, 1, "blue");
    }
    QImage paint() { return graph.grab().toImage(); }
    CGraphCtrl graph;
};

}  // namespace

class GraphCtrlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void limitsAreKept()
    {
        // The expected values match the width divided by the step, rounded up, plus two: 301 / 4
        // gives 76 and so 78, 300 / 3 gives 102, and a width of zero still leaves 2.
        QCOMPARE(CGraphCtrl::CapacityFor(301, 4), 78);
        QCOMPARE(CGraphCtrl::CapacityFor(300, 3), 102);
        QCOMPARE(CGraphCtrl::CapacityFor(0, 4), 2);
        // Zero still gets two pixels of height, while the maximum fills all 50 and the middle
        // value takes 25.
        QCOMPARE(CGraphCtrl::SampleHeight(50, 0, 100), 2);
        QCOMPARE(CGraphCtrl::SampleHeight(50, 100, 100), 50);
        QCOMPARE(CGraphCtrl::SampleHeight(50, 50, 100), 25);

        CGraphCtrl graph;
        // The upper limit must lie above the lower one; an equal or reversed pair is refused.
        QVERIFY(!graph.SetRange(100, 100));
        QVERIFY(!graph.SetRange(100, 0));
        QVERIFY(graph.SetRange(0, 50));
        graph.AddCurve(7, kRed, 1, "c");
        // Values outside 0 to 50 are accepted but clamped, so 80 is stored as 50 and -5 as 0. Only
        // an unknown curve id, here 8, makes AddValue fail.
        QVERIFY(graph.AddValue(80, 7));
        QVERIFY(graph.AddValue(-5, 7));
        QVERIFY(!graph.AddValue(1, 8));
        QCOMPARE(graph.Curve(7)->samples, (std::deque<std::int32_t>{50, 0}));
        QVERIFY(!graph.ClearCurve(3));
        QVERIFY(graph.ClearCurve(7)->samples.empty());
        // Curve 3 was never added, so setting its bar mode must leave no trace.
        graph.SetBarMode(3, true);
        QVERIFY(!graph.GetBarMode(3));
    }

    // The offset has to repeat after three steps for each of the spacings 0, 1 and 2, which shows
    // that all of them act as 3.
    void gridSpacingBelowThreeBecomesThree()
    {
        for (std::uint16_t spacing : {0, 1, 2}) {
            CGraphCtrl graph;
            graph.SetGridSpacing(spacing);
            graph.SetStep(1);
            graph.resize(20, 10);
            graph.AddCurve(0, kRed, 1, "c");
            // Grabbing a hidden widget delivers its pending resize, so the capacity read below
            // belongs to the 20-pixel width.
            graph.grab();
            for (int i = 0; i < graph.capacity(); ++i)
                graph.AddValue(1, 0);
            // The strip is now full, so this step scrolls the grid by one pixel, from 0 to -1.
            graph.Advance();
            QCOMPARE(graph.gridOffset(), -1);
            graph.grab();  // keeps one sample less than fits
            // Each round adds the one sample that the last paint made room for, so every Advance
            // scrolls again: -1 goes to -2, then wraps to 0, then reaches -1.
            for (int expected : {-2, 0, -1}) {
                graph.AddValue(1, 0);
                graph.Advance();
                QCOMPARE(graph.gridOffset(), expected);
                graph.grab();
            }
        }
    }

    void samplesArePaintedFromTheBottomAndPadded()
    {
        Chart chart;
        // Curve 0 gets one sample and curve 1 two, so Advance has to pad the shorter one to keep
        // both in step.
        chart.graph.AddValue(0, 0);
        chart.graph.AddValue(100, 1);
        chart.graph.AddValue(100, 1);
        chart.graph.Advance();
        const QImage image = chart.paint();
        // Zero lies two pixels above the bottom edge, never on it.
        QCOMPARE(QColor(image.pixel(2, 48)), kRed);
        // The zero sample has a height of 2, and 50 - 2 puts its line on row 48, leaving row 49 as
        // background.
        QCOMPARE(QColor(image.pixel(2, 49)), QColor(Qt::white));
        // The shorter curve was padded with its last value.
        QCOMPARE(chart.graph.Curve(0)->samples.size(), std::size_t(2));
        QCOMPARE(chart.graph.Curve(1)->samples.front(), 100);
        // A value of 100 has the full height of 50, which puts the line on row 0.
        QCOMPARE(QColor(image.pixel(4, 0)), kBlue);
    }

    void barsFillTheirSteps()
    {
        Chart chart;
        chart.graph.SetBarMode(0, true);
        chart.graph.SetCurveVisible(1, false);
        // Half of the range gives a bar 25 pixels high, so it covers rows 25 to 49 and row 24
        // stays white. Across, columns 1 and 3 belong to the bar and column 0 does not.
        chart.graph.AddValue(50, 0);
        const QImage image = chart.paint();
        QCOMPARE(QColor(image.pixel(1, 49)), kRed);
        QCOMPARE(QColor(image.pixel(3, 25)), kRed);
        QCOMPARE(QColor(image.pixel(3, 24)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(0, 49)), QColor(Qt::white));
    }

    void aFullStripKeepsOnlyWhatFits()
    {
        Chart chart;
        chart.paint();
        QCOMPARE(chart.graph.capacity(), 78);
        for (int i = 0; i < 200; ++i)
            chart.graph.AddValue(i % 100, 0);
        chart.graph.Advance();
        chart.paint();
        // Painting trims the curve to one sample less than the capacity, 78 - 1 = 77. The newest
        // ones survive: the last value added is 199 % 100 = 99.
        QCOMPARE(chart.graph.Curve(0)->samples.size(), std::size_t(77));
        QCOMPARE(chart.graph.Curve(0)->samples.back(), 99);
    }

    // A title wider than the chart breaks between words; what still does not
    // fit ends in an ellipsis and the whole title becomes the tool tip.
    void aWideTitleWrapsAndOnlyThenElides()
    {
        CGraphCtrl graph;
        const QString title = QStringLiteral("(click right or doubleclick to configure)");
        graph.m_strTitle = title;
        const QFontMetrics metrics(graph.font());
        // Taking the widths from the font's own metrics keeps the cases valid whatever font the
        // machine has.
        const int lineWidth = metrics.horizontalAdvance(QStringLiteral("(click right or"));
        const struct {
            int width;
            int maxLines;
            bool cut;
        } cases[] = {
            {metrics.horizontalAdvance(title), 1, false},
            {lineWidth, 5, false},
            {lineWidth, 2, true},
            {metrics.horizontalAdvance(QStringLiteral("doubleclick")) - 1, 5, true},
        };
        // At the width of the first three words the title needs more than two lines, so a limit of
        // five keeps it whole and a limit of two cuts it. The last width is one pixel short of a
        // single word, which no break at a space can help, so it is cut although lines are left.
        for (const auto& c : cases) {
            const CGraphCtrl::TitleLines wrapped = CGraphCtrl::WrapTitle(metrics, title, c.width, c.maxLines);
            QCOMPARE(wrapped.cut, c.cut);
            QVERIFY(wrapped.lines.size() <= c.maxLines);
            for (const QString& line : wrapped.lines)
                QVERIFY(metrics.horizontalAdvance(line) <= c.width);
            // An uncut title must come back word for word when its lines are joined with spaces.
            if (!c.cut)
                QCOMPARE(wrapped.lines.join(QLatin1Char(' ')), title);
        }

        graph.resize(metrics.horizontalAdvance(title) + 20, 4 * metrics.height());
        QVERIFY(graph.TitleToolTip().isEmpty());
        graph.resize(40, 4 * metrics.height());
        QCOMPARE(graph.TitleToolTip(), title);
    }

    void rightClickAsksForTheOptions()
    {
        CGraphCtrl graph;
        graph.resize(100, 40);
        QSignalSpy asked(&graph, &CGraphCtrl::popupRequested);
        QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(30, 12));
        QTest::mouseDClick(&graph, Qt::LeftButton, {}, QPoint(5, 6));
        // One request comes from the right click and one from the left double click.
        QCOMPARE(asked.count(), 2);
        QCOMPARE(asked.at(0).at(0).toPoint(), QPoint(30, 12));
    }
};

QTEST_MAIN(GraphCtrlTest)
#include "graph_ctrl_test.moc"
