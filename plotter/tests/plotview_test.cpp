// A snapshot of known curves shown by the plot: each curve in its colour at
// its value across the time axis; grafon-plotview loads it and measures a
// refresh.

#include <qwt_plot_canvas.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "files/snapshot_file.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"

namespace {

// A row of the snapshot and what the picture must show for it; the index in kCurves is the row
// number.
struct KnownCurve {
    const char* color;
    double value;
};
// The values lie 50 apart, so the lines fall on clearly separate pixel rows and one colour cannot
// be found in place of another.
const KnownCurve kCurves[] = {{"#ff0000", 55}, {"#00a000", 5}, {"#0000ff", -45}};

// Three constant curves from 0 s to 10 s, newest point first.
QString writeKnownSnapshot(const QString& folder)
{
    CurveConfig config;
    CurveList curves;
    const int n = 1001;
    for (int row = 0; row < 3; ++row) {
        config.addCurveRow(row);
        config.setRowColorByName(row, QString::fromLatin1(kCurves[row].color));
        config.setNameText(row, QStringLiteral("Curve%1").arg(row));
        std::vector<double> times(static_cast<std::size_t>(n));
        std::vector<double> values(static_cast<std::size_t>(n), kCurves[row].value);
        for (int i = 0; i < n; ++i)
            times[std::size_t(i)] = 10.0 - i * 0.01;
        ChannelSetup setup;
        setup.size = n;
        setup.live = false;
        auto channel = std::make_shared<CurveChannel>(setup);
        channel->setPoints(times.data(), values.data(), n);
        curves.push_back(channel);
    }
    const QString path = folder + QStringLiteral("/known.gfndat");
    FileMessage message;
    // Without the snapshot neither test means anything, so qFatal ends the whole program.
    if (!saveSnapshotFile(config, curves, RunTimes{0.0, 10.0}, path, &message))
        qFatal("%s", qPrintable(message.text));
    return path;
}

bool colorNear(const QImage& image, int x, int y, const QColor& color)
{
    // Positions are cut to whole pixels, so 123.7 becomes 123 while the line may be painted on row
    // 124. One row either way is allowed for that, but the colour must match exactly.
    for (int dy = -1; dy <= 1; ++dy)
        if (image.pixelColor(x, y + dy) == color)
            return true;
    return false;
}

}  // namespace

class PlotViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder_;

private slots:
    void curvesAreDrawnInTheirColoursAtTheirValues()
    {
        const QString path = writeKnownSnapshot(folder_.path());
        CurveConfig config;
        const SnapshotLoad load = loadSnapshotFile(config, path);
        QVERIFY(load.complete);
        DataPlot plot;
        // Declared after the plot it points to, so it is destroyed first.
        PlotCurves curves(&plot);
        for (int row = 0; row < config.rowCount(); ++row)
            curves.insert(row, load.curves[std::size_t(row)], config);
        applyCustomAxes(plot, config.customAxes());
        plot.setTimeWindow(load.times.latestRunTime, 10);
        plot.resize(800, 400);
        // The replot comes before the grab and the transform calls, so that picture and
        // coordinates go by the same scales.
        plot.replot();
        // Only the canvas is grabbed because transform returns canvas coordinates; a picture of
        // the whole plot would be shifted by the axes. grab renders the widget without it being
        // shown.
        const QImage canvas = plot.canvas()->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            const int y = int(plot.transform(QwtPlot::yLeft, kCurves[row].value));
            // Half a second is kept from both ends of the stored points, where a line could be
            // clipped.
            for (double t : {0.5, 5.0, 9.5}) {
                const int x = int(plot.transform(QwtPlot::xBottom, t));
                QVERIFY2(colorNear(canvas, x, y, QColor(QLatin1String(kCurves[row].color))),
                         qPrintable(QStringLiteral("row %1 at %2 s").arg(row).arg(t)));
            }
        }
    }

    void plotViewMeasuresARefresh()
    {
        const QString path = writeKnownSnapshot(folder_.path());
        QProcess view;
        view.start(QStringLiteral(GRAFON_PLOTVIEW), {QStringLiteral("--bench"), QStringLiteral("3"), path});
        QVERIFY(view.waitForFinished(60000));
        QCOMPARE(view.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(view.readAllStandardOutput());
        // Anchored at both ends: any further output, such as a warning, fails the test.
        QVERIFY2(QRegularExpression(QStringLiteral("^refresh \\d+\\.\\d+ ms\\n$")).match(out).hasMatch(),
                 qPrintable(out));

        // A snapshot that cannot be loaded must end the program with exit code 1 rather than leave
        // it running.
        QProcess broken;
        broken.start(QStringLiteral(GRAFON_PLOTVIEW), {folder_.path() + QStringLiteral("/missing.gfndat")});
        QVERIFY(broken.waitForFinished(60000));
        QCOMPARE(broken.exitCode(), 1);
    }
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// below it.
QTEST_MAIN(PlotViewTest)
#include "plotview_test.moc"
