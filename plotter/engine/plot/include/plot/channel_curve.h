#pragma once

#include <qwt_plot_curve.h>

#include <memory>

class CurveChannel;

// The drawing styles of the description table's Style column.
enum class DrawingStyle { Steps, Lines, Sticks };

// A curve channel's points on the plot. The curve shows the channel's own
// point arrays (no copy); take() hands it the current count after each
// refresh. Painting reduces the points to at most four per pixel column, so
// its cost is bounded by the canvas width, not by the number of points.
class ChannelCurve : public QwtPlotCurve {
public:
    ChannelCurve(std::shared_ptr<CurveChannel> channel, const QString& title);

    const std::shared_ptr<CurveChannel>& channel() const { return channel_; }
    // Points to the channel's arrays again, with its current point count.
    void take();
    void setDrawingStyle(DrawingStyle style);
    DrawingStyle drawingStyle() const { return style_; }

protected:
    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvasRect,
                    int from, int to) const override;

private:
    std::shared_ptr<CurveChannel> channel_;
    DrawingStyle style_ = DrawingStyle::Steps;
};

// The on-screen points of x and y (size n, in any x order) reduced to the
// first, lowest, highest and last point of every pixel column they cross.
QPolygonF reduceToPixelColumns(const double* x, const double* y, int n, const QwtScaleMap& xMap,
                               const QwtScaleMap& yMap);
