/*
 * Paints a channel's points as steps, lines or sticks after thinning them out to what the canvas
 * can show. take() gives Qwt the channel's arrays and count, and drawSeries() later reads the same
 * arrays, so take() has to follow a change of the channel's points. Thinning is done in canvas
 * coordinates, and the style is applied to the thinned points.
 */
#include "plot/channel_curve.h"

#include <qwt_point_data.h>
#include <qwt_scale_map.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "curves/curve_channel.h"

// The channel must not be null, because take() reads it at once.
ChannelCurve::ChannelCurve(std::shared_ptr<CurveChannel> channel, const QString& title)
    : QwtPlotCurve(title), channel_(std::move(channel))
{
    setStyle(QwtPlotCurve::Steps);
    take();
}

void ChannelCurve::take()
{
    // Qwt keeps the bare pointers; the shared pointer in channel_ keeps their owner alive as long
    // as the curve.
    setRawSamples(channel_->times(), channel_->values(), channel_->pointCount());
}

void ChannelCurve::setDrawingStyle(DrawingStyle style)
{
    style_ = style;
    setStyle(style == DrawingStyle::Lines
                 ? QwtPlotCurve::Lines
                 : (style == DrawingStyle::Sticks ? QwtPlotCurve::Sticks : QwtPlotCurve::Steps));
}

// A group is a run of consecutive points in one column, so rising and falling x both work; if x
// comes back to a column later, a new group starts there.
QPolygonF reduceToPixelColumns(const double* x, const double* y, int n, const QwtScaleMap& xMap,
                               const QwtScaleMap& yMap)
{
    QPolygonF out;
    if (n <= 0)
        return out;
    // Columns far off the canvas collapse into one on either side.
    const double left = std::min(xMap.p1(), xMap.p2()) - 1.0;
    // For a canvas from 0 to 600 the clamp runs from -1 to 601, so points at -5000 and -3 both
    // land in column -1.
    const double right = std::max(xMap.p1(), xMap.p2()) + 1.0;
    const auto columnOf = [&](double px) { return std::floor(std::clamp(px, left, right)); };

    int start = 0;
    while (start < n) {
        const double column = columnOf(xMap.transform(x[start]));
        int low = start;
        int high = start;
        int end = start + 1;
        double lowY = yMap.transform(y[start]);
        double highY = lowY;
        for (; end < n; ++end) {
            if (columnOf(xMap.transform(x[end])) != column)
                break;
            const double py = yMap.transform(y[end]);
            if (py < lowY) {
                lowY = py;
                low = end;
            }
            if (py > highY) {
                highY = py;
                high = end;
            }
        }
        const int last = end - 1;
        // The picks are in index order, so the line keeps the course of the data and equal picks
        // are neighbours. Canvas heights 10, 20, 30, 40 give the indexes 0, 0, 3, 3, and two
        // points are drawn.
        int picks[4] = {start, std::min(low, high), std::max(low, high), last};
        // Beyond the canvas only the line towards it is seen.
        const int pickCount = column == std::floor(left) || column == std::floor(right) ? 1 : 4;
        for (int k = 0; k < pickCount; ++k) {
            if (k > 0 && picks[k] == picks[k - 1])
                continue;
            out.append(QPointF(xMap.transform(x[picks[k]]), yMap.transform(y[picks[k]])));
        }
        // The first point of an outside run ends the line leaving the canvas and the last one
        // starts the line coming back, so both are kept.
        if (pickCount == 1 && last != start)
            out.append(QPointF(xMap.transform(x[last]), yMap.transform(y[last])));
        start = end;
    }
    return out;
}

void ChannelCurve::drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                              const QRectF& canvasRect, int from, int to) const
{
    const int count = int(dataSize());
    // count dates from the last take(). If the channel holds fewer points by now, nothing is drawn
    // rather than reading stale entries.
    if (count <= 0 || channel_->pointCount() < count)
        return;
    from = std::max(from, 0);
    // A negative end index means up to the last point, and both bounds are inclusive.
    to = to < 0 ? count - 1 : std::min(to, count - 1);
    if (from > to)
        return;
    const QPolygonF points =
        reduceToPixelColumns(channel_->times() + from, channel_->values() + from, to - from + 1, xMap, yMap);
    painter->save();
    painter->setPen(pen());
    painter->setClipRect(canvasRect);
    switch (style_) {
    case DrawingStyle::Lines:
        painter->drawPolyline(points);
        break;
    case DrawingStyle::Sticks: {
        // Sticks start at the value 0, wherever the axis puts it.
        const double base = yMap.transform(0.0);
        QVector<QLineF> sticks;
        sticks.reserve(points.size());
        for (const QPointF& p : points)
            sticks.append(QLineF(p.x(), base, p.x(), p.y()));
        painter->drawLines(sticks);
        break;
    }
    case DrawingStyle::Steps: {
        // The points run newest first: each older value holds until the
        // newer point's time.
        QPolygonF steps;
        steps.reserve(points.size() * 2);
        // A newer point (10, 5) and an older one (4, 2) give (10, 5), (10, 2), (4, 2): the value 2
        // holds from 4 to 10, then jumps to 5.
        for (int i = 0; i < points.size(); ++i) {
            if (i > 0)
                steps.append(QPointF(points[i - 1].x(), points[i].y()));
            steps.append(points[i]);
        }
        painter->drawPolyline(steps);
        break;
    }
    }
    painter->restore();
}
