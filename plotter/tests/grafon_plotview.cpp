// grafon-plotview: a snapshot's rows in both curve tables and its curves in
// the plot, without the main window; for tests, screenshots and the
// refresh benchmark ("--bench N").

#include <qwt_plot_canvas.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "files/snapshot_file.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"

namespace {

constexpr double kViewSeconds = 10.0;

// Exit code 2 marks a wrong command line, apart from the 1 of a snapshot that cannot be loaded.
int usage()
{
    std::fputs("usage: grafon-plotview [--bench N] SNAPSHOT\n", stderr);
    return 2;
}

// A channel's points in the channel's own order, newest first. The copies are kept apart from the
// channels so that each benchmark run can feed them in again.
struct Points {
    std::vector<double> times;
    std::vector<double> values;
};

// One refresh as a live run makes it: every channel's points copied, the
// description rows updated, the plot painted at once.
double refreshOnce(const CurveList& curves, const std::vector<Points>& points, PlotCurves& plotCurves,
                   TablePlotDescription& description, DataPlot& plot)
{
    QElapsedTimer timer;
    timer.start();
    // points must have an entry for every curve, as both are indexed by row; rows without a curve
    // are skipped.
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i])
            continue;
        curves[i]->setPoints(points[i].times.data(), points[i].values.data(), int(points[i].times.size()));
        description.setCountText(int(i), QString::number(curves[i]->pointCount()));
        // Index 0 holds the current value. An empty curve has none, so its cell is left as it was.
        if (curves[i]->pointCount() > 0)
            description.setCurrentValueText(int(i), QString::number(curves[i]->values()[0]));
    }
    plotCurves.takeAll();
    plot.replot();
    // Nanoseconds to milliseconds: 16,700,000 becomes 16.7.
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int benchRuns = 0;
    if (args.size() == 3 && args[0] == QLatin1String("--bench")) {
        bool ok = false;
        benchRuns = args[1].toInt(&ok);
        // 0 is refused because it stands for the normal window below, and the median needs at
        // least one run.
        if (!ok || benchRuns <= 0)
            return usage();
        args = args.mid(2);
    }
    if (args.size() != 1)
        return usage();
    const QString path = args[0];

    CurveConfig config;
    const SnapshotLoad load = loadSnapshotFile(config, path);
    // A message alone does not stop the program: if the snapshot was entered, the message is
    // printed and the rows are shown. When the message has no text, the path is printed instead.
    if (!load.entered || !load.message.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(load.message.text.isEmpty() ? path : load.message.text));
        if (!load.entered)
            return 1;
    }

    QWidget window;
    window.setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - Plot View"));
    // Stays empty, as no nets are looked up here; the table only needs one to refer to.
    CanNetTable nets{};
    auto* plot = new DataPlot;
    auto* configTable = new TablePlotConfig(config, nets, &window);
    auto* description = new TablePlotDescription(configTable);
    for (int column = 0; column < kConfigColumnCount; ++column)
        configTable->setColumnReadOnly(column, true);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(plot);
    splitter->addWidget(configTable);
    splitter->addWidget(description);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    PlotCurves plotCurves(plot);
    std::vector<Points> points;
    for (int row = 0; row < config.rowCount(); ++row) {
        // The configuration can have more rows than there are loaded curves; the extra rows get a
        // null channel.
        const auto& channel = row < int(load.curves.size()) ? load.curves[std::size_t(row)] : nullptr;
        Points p;
        if (channel) {
            p.times.assign(channel->times(), channel->times() + channel->pointCount());
            p.values.assign(channel->values(), channel->values() + channel->pointCount());
            plotCurves.insert(row, channel, config);
            description->setCountText(row, QString::number(channel->pointCount()));
        }
        // Pushed for rows without a curve too, as an empty entry, so that the index in points
        // stays the row number.
        points.push_back(std::move(p));
    }
    applyCustomAxes(*plot, config.customAxes());
    // The view is placed by the run time stored in the snapshot, not by the present time, so a
    // saved run shows its own data.
    plot->setTimeWindow(load.times.latestRunTime, kViewSeconds);
    plot->replot();
    window.resize(1280, 800);
    window.show();

    if (benchRuns == 0)
        return app.exec();

    // Makes replot() paint before it returns. Otherwise the painting would be left to the event
    // loop and fall outside the measured time.
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(plot->canvas()))
        canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, true);
    // Handles the pending show and first paint events now, so they do not count towards the first
    // run.
    app.processEvents();
    std::vector<double> times;
    for (int i = 0; i < benchRuns; ++i)
        times.push_back(refreshOnce(load.curves, points, plotCurves, *description, *plot));
    std::sort(times.begin(), times.end());
    // The median, so single slow runs hardly matter. With 5 runs it is the third smallest time;
    // with 4 it is also the third, the upper of the middle two.
    std::printf("refresh %.2f ms\n", times[times.size() / 2]);
    return 0;
}
