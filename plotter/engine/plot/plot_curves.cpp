/*
 * Keeps the plot's curves in configuration row order, so a row number is also the index into
 * curves_. The raw pointers there are owned: insert creates a curve and attaches it to the plot,
 * and remove and clear detach and delete it. applyRow copies the row's look from the
 * configuration, while line width and antialiasing are stored here so that curves inserted later
 * get them too.
 */
#include "plot/plot_curves.h"

#include "curves/curve_channel.h"
#include "plot/channel_curve.h"
#include "plot/data_plot.h"

PlotCurves::PlotCurves(DataPlot* plot) : plot_(plot)
{ }

PlotCurves::~PlotCurves()
{
    clear();
}

ChannelCurve* PlotCurves::at(int row) const
{
    return row >= 0 && row < size() ? curves_[std::size_t(row)] : nullptr;
}

int PlotCurves::indexOf(const QwtPlotCurve* curve) const
{
    for (int row = 0; row < size(); ++row)
        if (static_cast<const QwtPlotCurve*>(curves_[std::size_t(row)]) == curve)
            return row;
    return -1;
}

QRectF PlotCurves::boundingRect(int row) const
{
    const ChannelCurve* curve = at(row);
    // A curve without samples gives a null rectangle, the same as a row out of range.
    return curve && curve->dataSize() > 0 ? curve->boundingRect() : QRectF();
}

void PlotCurves::clear()
{
    for (ChannelCurve* curve : curves_) {
        curve->detach();
        delete curve;
    }
    curves_.clear();
}

void PlotCurves::insert(int row, const std::shared_ptr<CurveChannel>& channel, const CurveConfig& config)
{
    // Row -1 inserts at the front and a row past the end appends; the configuration is then read
    // at the clamped row.
    row = std::clamp(row, 0, size());
    auto* curve = new ChannelCurve(channel, config.nameText(row));
    curves_.insert(curves_.begin() + row, curve);
    curve->attach(plot_);
    applyRow(config, row);
}

void PlotCurves::remove(int row)
{
    if (ChannelCurve* curve = at(row)) {
        curve->detach();
        delete curve;
        curves_.erase(curves_.begin() + row);
    }
}

void PlotCurves::applyRow(const CurveConfig& config, int row)
{
    ChannelCurve* curve = at(row);
    if (!curve)
        return;
    curve->setPen(QPen(config.rowColor(row), lineWidth_));
    curve->setTitle(config.nameText(row));
    const int style = config.styleIndex(row);
    // Style 1 is Lines and 2 is Sticks; every other index falls back to Steps.
    curve->setDrawingStyle(style == 1 ? DrawingStyle::Lines
                                      : (style == 2 ? DrawingStyle::Sticks : DrawingStyle::Steps));
    curve->setVisible(config.isCurveEnabled(row));
    curve->setYAxis(config.axisIndex(row) == 1 ? QwtPlot::yRight : QwtPlot::yLeft);
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, antialiasing_);
}

void PlotCurves::setLineWidth(int width)
{
    lineWidth_ = width;
    for (ChannelCurve* curve : curves_)
        curve->setPen(QPen(curve->pen().color(), width));
}

void PlotCurves::setAntialiasing(bool on)
{
    antialiasing_ = on;
    for (ChannelCurve* curve : curves_)
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, on);
}

void PlotCurves::takeAll()
{
    for (ChannelCurve* curve : curves_)
        curve->take();
}

void applyCustomAxes(DataPlot& plot, const std::array<CustomAxisSetting, 2>& axes)
{
    plot.setAxisScale(QwtPlot::yLeft, axes[0].min, axes[0].max, axes[0].step);
    plot.setAxisScale(QwtPlot::yRight, axes[1].min, axes[1].max, axes[1].step);
    plot.enableAxis(QwtPlot::yRight, axes[1].show);
    // A hidden right axis with its grid flag set still gives 0.
    plot.setAxisForGrid(axes[1].show && axes[1].grid ? 1 : 0);
}
