#pragma once

#include <QRectF>

#include <array>
#include <memory>
#include <vector>

#include "config/curve_config.h"

class ChannelCurve;
class CurveChannel;
class DataPlot;
class QwtPlotCurve;

// The curves of the plot, entry i for row i of the curve configuration.
class PlotCurves {
public:
    explicit PlotCurves(DataPlot* plot);
    ~PlotCurves();
    PlotCurves(const PlotCurves&) = delete;
    PlotCurves& operator=(const PlotCurves&) = delete;

    int size() const { return int(curves_.size()); }
    ChannelCurve* at(int row) const;
    // The row of a curve of the plot; −1 for none.
    int indexOf(const QwtPlotCurve* curve) const;
    // The area the row's points cover; invalid without a curve.
    QRectF boundingRect(int row) const;
    // Detaches every curve.
    void clear();
    void insert(int row, const std::shared_ptr<CurveChannel>& channel, const CurveConfig& config);
    void remove(int row);
    // Colour, pen width, title, style, visibility and value axis of the row.
    void applyRow(const CurveConfig& config, int row);
    void setLineWidth(int width);
    void setAntialiasing(bool on);
    // Each curve takes its channel's current points (after a refresh).
    void takeAll();

private:
    DataPlot* plot_;
    std::vector<ChannelCurve*> curves_;
    int lineWidth_ = 1;
    bool antialiasing_ = false;
};

// The value axes of the plot from the two custom axes: scales, the right
// axis shown or not, the axis the grid and the picker follow.
void applyCustomAxes(DataPlot& plot, const std::array<CustomAxisSetting, 2>& axes);
