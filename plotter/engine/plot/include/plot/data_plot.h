#pragma once

#include <qwt_plot.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>

#include <QPixmap>
#include <QPolygon>

class QwtLegend;
class QwtPlotCurve;
class QwtPlotPicker;

// Time labels in seconds with three decimals.
class BottomScaleDraw : public QwtScaleDraw {
public:
    QwtText label(double value) const override;
};

// The plot area: grid, time axis, value axes, the time markers M1 and M2
// that the picker drags, an optional clickable legend and the caption
// "Time/sec". The curves keep a cached picture between refreshes, so that
// markers and the picker redraw without repainting them.
class DataPlot : public QwtPlot {
    Q_OBJECT
public:
    // The owner, when given, gets the marker positions through its slots
    // slotUpdateShowMarker1Pos(double) and slotUpdateShowMarker2Pos(double).
    explicit DataPlot(QWidget* owner = nullptr);
    ~DataPlot() override;

    void setMarkerDraggingEnabled(bool on) { draggingEnabled_ = on; }
    bool markerDraggingEnabled() const { return draggingEnabled_; }

    bool setTimeWindow(double end, double width);
    int zoomToMarkers();
    void placeMarker1();
    void placeMarker2();
    void setMarker1Pos(double x);
    void setMarker2Pos(double x);
    double marker1Position() const { return m1_->xValue(); }
    double marker2Position() const { return m2_->xValue(); }
    QwtPlotMarker* marker1() const { return m1_; }
    QwtPlotMarker* marker2() const { return m2_; }
    void hideMarkers();
    QColor marker1Color() const { return m1_->linePen().color(); }
    QColor marker2Color() const { return m2_->linePen().color(); }
    void setMarker1Color(const QColor& color);
    void setMarker2Color(const QColor& color);
    void setMarkerPen(QwtPlotMarker* marker, const QPen& pen);
    QwtPlotMarker* createMarker(const QString& label, int axis);

    QwtPlotGrid* grid() const { return grid_; }
    QPen gridPen() const { return grid_->majorPen(); }
    void setGridPen(const QPen& pen);
    void setAxisForGrid(int valueAxis);
    void setPickerColor(const QColor& color);
    QwtPlotPicker* picker() const { return picker_; }
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    void setLegendVisible(bool on);
    bool legendVisible() const { return legend_ != nullptr; }

    // A repaint of everything (curves included).
    void replot() override;
    // A repaint that reuses the cached curves (markers, picker colour).
    void replotMarkers();
    // The label of the dragged marker for the closest curve point at pos.
    void labelClosestPoint(const QPoint& pos);

signals:
    void signalLegendClicked(QwtPlotCurve* curve);
    void signalUpdateShowMarker1Pos(double x);
    void signalUpdateShowMarker2Pos(double x);

public slots:
    void slotPickerMoved(const QPoint& point);
    void slotPickerSelected(const QPolygon& polygon);
    void slotLegendClicked(QwtPlotItem* item);

protected:
    void drawCanvas(QPainter* painter) override;

private slots:
    void slotLegendItemClicked(const QVariant& itemInfo, int index);

private:
    QString markerName(const QwtPlotMarker* marker) const;

    bool draggingEnabled_ = true;
    QwtPlotGrid* grid_ = nullptr;
    QwtPlotMarker* m1_ = nullptr;
    QwtPlotMarker* m2_ = nullptr;
    QwtPlotMarker* dragged_ = nullptr;
    QwtPlotPicker* picker_ = nullptr;
    QwtLegend* legend_ = nullptr;
    QPixmap curvesCache_;
    bool curvesCacheValid_ = false;
};
