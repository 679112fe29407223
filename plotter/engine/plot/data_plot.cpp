/*
 * Shows the curves as a cached picture and paints the markers and the time caption over it.
 * replot() discards the picture, while replotMarkers() keeps it, which makes dragging a marker
 * cheap. Mouse movement comes from the picker: the first event of a drag chooses the nearer
 * marker, later moves shift it, and the release announces its position and labels it with the
 * closest curve point. Changes to curves or axes therefore need replot() to become visible.
 */
#include "plot/data_plot.h"

#include <qwt_legend.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <QPainter>

#include <cmath>
#include <limits>

#include "plot/time_windows.h"

namespace {

// Limit in canvas pixels, not axis units, so the reach is the same at any zoom.
constexpr double kClosestPointPixels = 25.0;

const QwtText& timeCaption()
{
    // Built on first use, so that no text object is created during static initialisation, before
    // the application object exists.
    static const QwtText caption(QStringLiteral("Time/sec"));
    return caption;
}

}  // namespace

QwtText BottomScaleDraw::label(double value) const
{
    return QwtText(QString::number(value, 'f', 3));
}

DataPlot::DataPlot(QWidget* owner) : QwtPlot(owner)
{
    // The owner's class is not known here, so its slots are looked up and connected by name. The
    // test covers the first slot; an owner that has it is expected to have the second one as well.
    if (owner && owner->metaObject()->indexOfSlot("slotUpdateShowMarker1Pos(double)") >= 0) {
        connect(this, SIGNAL(signalUpdateShowMarker1Pos(double)), owner, SLOT(slotUpdateShowMarker1Pos(double)));
        connect(this, SIGNAL(signalUpdateShowMarker2Pos(double)), owner, SLOT(slotUpdateShowMarker2Pos(double)));
    }
    grid_ = new QwtPlotGrid;
    grid_->setPen(QPen(Qt::darkGray, 0, Qt::SolidLine));
    // An attached item belongs to the plot, which deletes it by default; the same holds for the
    // markers.
    grid_->attach(this);
    setBackgroundColor(Qt::white);

    axisWidget(QwtPlot::xBottom)->setSpacing(8);
    setAxisScaleDraw(QwtPlot::xBottom, new BottomScaleDraw);
    setAxisScale(QwtPlot::yLeft, -100, 100, 10);
    setMinimumSize(50, 50);

    m1_ = createMarker(QStringLiteral("M1"), QwtPlot::xBottom);
    m2_ = createMarker(QStringLiteral("M2"), QwtPlot::xBottom);
    for (QwtPlotMarker* m : {m1_, m2_}) {
        setMarkerPen(m, QPen(Qt::blue));
        // A marker takes ownership of its symbol, so the two cannot share one.
        m->setSymbol(new QwtSymbol(QwtSymbol::HLine, QBrush(), QPen(Qt::blue), QSize(6, 6)));
        m->hide();
    }
    replot();

    picker_ =
        new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand, QwtPicker::AlwaysOn, canvas());
    // This state machine selects a single point from press to release, which is why
    // slotPickerSelected() expects a polygon of size 1.
    picker_->setStateMachine(new QwtPickerDragPointMachine);
    picker_->setRubberBandPen(QPen(Qt::black));
    picker_->setTrackerPen(QPen(Qt::black));
    connect(picker_, &QwtPicker::moved, this, &DataPlot::slotPickerMoved);
    connect(picker_, qOverload<const QPolygon&>(&QwtPicker::selected), this, &DataPlot::slotPickerSelected);
}

DataPlot::~DataPlot() = default;

bool DataPlot::setTimeWindow(double end, double width)
{
    // End 100 and width 20 show 80 to 100 with a major step of 2. The function does not replot by
    // itself; zoomToMarkers() does that afterwards.
    setAxisScale(QwtPlot::xBottom, end - width, end, width / 10);
    return true;
}

// Centres the markers in the chosen window by splitting the spare width evenly. With markers at 2
// and 10 and a window of 10, the right end is 10 + (10 - 8) / 2 = 11 and the left end 1. The
// result is the index into kTimeWindows.
int DataPlot::zoomToMarkers()
{
    const double d = std::abs(m2_->xValue() - m1_->xValue());
    const int index = timeWindowAbove(d);
    const double w = kTimeWindows[std::size_t(index)];
    setTimeWindow(std::max(m1_->xValue(), m2_->xValue()) + (w - d) / 2, w);
    replot();
    return index;
}

void DataPlot::placeMarker1()
{
    const QwtScaleDiv& div = axisScaleDiv(QwtPlot::xBottom);
    const double span = div.upperBound() - div.lowerBound();
    // Marker 1 goes to 40 % of the visible span and marker 2 to 60 %: on an axis from 0 to 20 that
    // is 8 and 12.
    setMarker1Pos(div.lowerBound() + 0.5 * span - span / 10);
    setPickerColor(marker1Color());
    // A finished drag may have left a curve point's text and another alignment on the marker, so
    // both are set again.
    m1_->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    m1_->setLabel(QwtText(QStringLiteral("M1")));
    m1_->show();
    replotMarkers();
}

void DataPlot::placeMarker2()
{
    const QwtScaleDiv& div = axisScaleDiv(QwtPlot::xBottom);
    const double span = div.upperBound() - div.lowerBound();
    setMarker2Pos(div.lowerBound() + 0.5 * span + span / 10);
    setPickerColor(marker2Color());
    m2_->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    m2_->setLabel(QwtText(QStringLiteral("M2")));
    m2_->show();
    replotMarkers();
}

// The signal goes out for calls from code as well as at the end of a drag.
void DataPlot::setMarker1Pos(double x)
{
    m1_->setXValue(x);
    emit signalUpdateShowMarker1Pos(x);
    replotMarkers();
}

void DataPlot::setMarker2Pos(double x)
{
    m2_->setXValue(x);
    emit signalUpdateShowMarker2Pos(x);
    replotMarkers();
}

void DataPlot::hideMarkers()
{
    m1_->hide();
    m2_->hide();
    replotMarkers();
}

void DataPlot::setMarker1Color(const QColor& color)
{
    setMarkerPen(m1_, QPen(color));
    // symbol() gives read-only access, so a new colour needs a new symbol with the other
    // properties copied; setSymbol() disposes of the old one.
    if (const QwtSymbol* symbol = m1_->symbol())
        m1_->setSymbol(new QwtSymbol(symbol->style(), symbol->brush(), QPen(color), symbol->size()));
}

void DataPlot::setMarker2Color(const QColor& color)
{
    setMarkerPen(m2_, QPen(color));
    if (const QwtSymbol* symbol = m2_->symbol())
        m2_->setSymbol(new QwtSymbol(symbol->style(), symbol->brush(), QPen(color), symbol->size()));
}

void DataPlot::setMarkerPen(QwtPlotMarker* marker, const QPen& pen)
{
    marker->setLinePen(pen);
    // label() returns a copy, so the coloured text has to be set back for the label to match the
    // line.
    QwtText label = marker->label();
    label.setColor(pen.color());
    marker->setLabel(label);
}

// A value axis gives a horizontal line, a time axis a vertical one, and any other number a marker
// without a line.
QwtPlotMarker* DataPlot::createMarker(const QString& label, int axis)
{
    auto* marker = new QwtPlotMarker;
    if (axis == QwtPlot::yLeft || axis == QwtPlot::yRight) {
        marker->setAxes(QwtPlot::xBottom, axis);
        marker->setLineStyle(QwtPlotMarker::HLine);
    } else if (axis == QwtPlot::xBottom || axis == QwtPlot::xTop) {
        marker->setAxes(axis, QwtPlot::yLeft);
        marker->setLineStyle(QwtPlotMarker::VLine);
    } else {
        marker->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
        marker->setLineStyle(QwtPlotMarker::NoLine);
    }
    marker->setLabel(QwtText(label));
    marker->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    marker->attach(this);
    return marker;
}

void DataPlot::setGridPen(const QPen& pen)
{
    grid_->setPen(pen);
}

void DataPlot::setAxisForGrid(int valueAxis)
{
    // 1 selects the right axis and any other number the left one. The picker moves along with the
    // grid so that its tracker reads values on the axis the grid lines belong to.
    const int axis = valueAxis == 1 ? QwtPlot::yRight : QwtPlot::yLeft;
    grid_->setAxes(QwtPlot::xBottom, axis);
    picker_->setAxis(QwtPlot::xBottom, axis);
}

void DataPlot::setPickerColor(const QColor& color)
{
    // picker_ is null until the constructor has created it.
    if (picker_)
        picker_->setRubberBandPen(QPen(color));
}

QColor DataPlot::backgroundColor() const
{
    return canvas()->palette().color(QPalette::Active, QPalette::Window);
}

void DataPlot::setBackgroundColor(const QColor& color)
{
    QPalette palette = canvas()->palette();
    // Setting the three groups keeps the colour the same when the window loses focus or is
    // disabled; backgroundColor() reads just the active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
        palette.setColor(group, QPalette::Window, color);
    canvas()->setPalette(palette);
}

void DataPlot::setLegendVisible(bool on)
{
    // legend_ doubles as the on/off state, so a repeated call with the same value changes nothing.
    if (on == (legend_ != nullptr))
        return;
    if (on) {
        legend_ = new QwtLegend;
        legend_->setDefaultItemMode(QwtLegendData::Clickable);
        insertLegend(legend_, QwtPlot::BottomLegend, -1);
        connect(legend_, &QwtLegend::clicked, this, &DataPlot::slotLegendItemClicked);
    } else {
        disconnect(legend_, &QwtLegend::clicked, this, &DataPlot::slotLegendItemClicked);
        // The plot owns the legend and deletes it here, so the signal is disconnected before and
        // the pointer cleared after.
        insertLegend(nullptr);
        legend_ = nullptr;
    }
}

void DataPlot::replot()
{
    // Must come before the base call, which repaints the canvas; otherwise drawCanvas() would
    // reuse the old curves.
    curvesCacheValid_ = false;
    QwtPlot::replot();
}

void DataPlot::replotMarkers()
{
    // QwtPlotCanvas can keep a backing store of its own. Its replot() renews that, whereas a plain
    // update() could show the markers at their old places.
    if (auto* plotCanvas = qobject_cast<QwtPlotCanvas*>(canvas()))
        plotCanvas->replot();
    else
        canvas()->update();
}

void DataPlot::slotPickerMoved(const QPoint& point)
{
    if (!draggingEnabled_)
        return;
    const double x = invTransform(QwtPlot::xBottom, point.x());
    // The choice is kept until release, so dragging one marker across the other does not switch
    // between them. With markers at 2 and 8, x = 4 takes M1; at x = 5 the distances are equal and
    // M2 is taken.
    if (!dragged_)
        dragged_ = std::abs(m1_->xValue() - x) < std::abs(m2_->xValue() - x) ? m1_ : m2_;
    // Sets the position directly, so no position signal is sent while the drag is going on; the
    // release sends it.
    dragged_->setXValue(x);
    setPickerColor(dragged_->linePen().color());
    replotMarkers();
}

void DataPlot::slotPickerSelected(const QPolygon& polygon)
{
    if (!draggingEnabled_ || polygon.size() != 1)
        return;
    const double x = invTransform(QwtPlot::xBottom, polygon[0].x());
    // A click without movement arrives here with no marker chosen yet.
    if (!dragged_)
        dragged_ = std::abs(m1_->xValue() - x) < std::abs(m2_->xValue() - x) ? m1_ : m2_;
    if (dragged_ == m1_)
        setMarker1Pos(x);
    else
        setMarker2Pos(x);
    setPickerColor(gridPen().color());
    // The release point is where the tracker stands.
    labelClosestPoint(polygon[0]);
    // Cleared last because labelClosestPoint() does nothing without a dragged marker. The repaint
    // below shows the new label, which was set after the one in setMarker1Pos() or
    // setMarker2Pos().
    dragged_ = nullptr;
    replotMarkers();
}

QString DataPlot::markerName(const QwtPlotMarker* marker) const
{
    return marker == m1_ ? QStringLiteral("M1") : QStringLiteral("M2");
}

void DataPlot::labelClosestPoint(const QPoint& pos)
{
    if (!dragged_)
        return;
    QwtPlotCurve* best = nullptr;
    int bestIndex = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto* curve = static_cast<QwtPlotCurve*>(item);
        if (curve->style() == QwtPlotCurve::NoCurve)
            continue;
        double distance = 0;
        // The distance is in pixels, so curves on different value axes compare fairly. A negative
        // index means the curve has no point to offer.
        const int index = curve->closestPoint(pos, &distance);
        if (index >= 0 && distance < bestDistance) {
            best = curve;
            bestIndex = index;
            bestDistance = distance;
        }
    }
    const QString name = markerName(dragged_);
    // Starting from the bare name removes the text of an earlier drag when no curve is close
    // enough.
    QwtText label(name);
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignTop;
    if (best && bestDistance < kClosestPointPixels) {
        const QPointF p = best->sample(std::size_t(bestIndex));
        // Channel curves run newest first, so the index is turned round to count from the oldest
        // point as 1: of three points, entry 0 shows 3 and entry 2 shows 1.
        label.setText(QStringLiteral("%1 near index %2 (%3)\n(%4,%5)")
                          .arg(name)
                          .arg(int(best->dataSize()) - bestIndex)
                          .arg(best->title().text())
                          .arg(p.x(), 0, 'f', 4)
                          .arg(p.y()));
        if (dragged_ == m2_)
            alignment = Qt::AlignLeft | Qt::AlignTop;
    }
    // The label is a new text object, so it needs the marker's colour again.
    label.setColor(dragged_->linePen().color());
    dragged_->setLabel(label);
    dragged_->setLabelAlignment(alignment);
}

void DataPlot::slotLegendClicked(QwtPlotItem* item)
{
    // A null item or one that is not a curve is ignored; the type check also makes the cast valid.
    if (item && item->rtti() == QwtPlotItem::Rtti_PlotCurve)
        emit signalLegendClicked(static_cast<QwtPlotCurve*>(item));
}

void DataPlot::slotLegendItemClicked(const QVariant& itemInfo, int)
{
    slotLegendClicked(infoToItem(itemInfo));
}

void DataPlot::drawCanvas(QPainter* painter)
{
    QwtScaleMap maps[QwtPlot::axisCnt];
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        maps[axis] = canvasMap(axis);
    const QRectF rect = canvas()->contentsRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The cache is measured in device pixels: a canvas of 400 x 300 at ratio 1.5 needs 600 x 450.
    // Comparing sizes rebuilds it after a resize even if replot() was not called.
    const QSize size = (canvas()->size() * ratio);
    if (!curvesCacheValid_ || curvesCache_.size() != size) {
        curvesCache_ = QPixmap(size);
        curvesCache_.setDevicePixelRatio(ratio);
        // Transparent, so that the canvas background stays visible beneath the curves.
        curvesCache_.fill(Qt::transparent);
        QPainter cachePainter(&curvesCache_);
        for (QwtPlotItem* item : itemList()) {
            // Markers stay out of the picture because they move without it being rebuilt. They are
            // painted after it, and so lie above the curves whatever their z order.
            if (!item->isVisible() || item->rtti() == QwtPlotItem::Rtti_PlotMarker)
                continue;
            // Saving and restoring keeps one item's pen, clipping or hints from reaching the next.
            cachePainter.save();
            cachePainter.setRenderHint(QPainter::Antialiasing, item->testRenderHint(QwtPlotItem::RenderAntialiased));
            item->draw(&cachePainter, maps[item->xAxis()], maps[item->yAxis()], rect);
            cachePainter.restore();
        }
        curvesCacheValid_ = true;
    }
    painter->drawPixmap(0, 0, curvesCache_);
    for (QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotMarker)) {
        if (!item->isVisible())
            continue;
        painter->save();
        item->draw(painter, maps[item->xAxis()], maps[item->yAxis()], rect);
        painter->restore();
    }
    // Bottom right corner: on a 400 x 300 canvas the caption box starts at (335, 280).
    const QRectF captionRect(canvas()->width() - 65, canvas()->height() - 20, 65, 20);
    timeCaption().draw(painter, captionRect);
}
