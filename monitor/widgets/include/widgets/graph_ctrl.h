#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// One curve of the strip chart.
struct GraphCurve {
    QColor color = QColor(0, 0xFF, 0);
    std::int32_t id = 0;
    bool barMode = false;
    bool visible = true;
    std::int32_t lineWidth = 1;
    std::deque<std::int32_t> samples;  // oldest first, minus the range's minimum
    QString name;
};

// A scrolling strip chart: curves of integer samples over a grid, each a
// line or bars, the newest sample at the right once the strip is full. A
// right click or a left double click asks for the owner's options popup.
class QFontMetrics;

class CGraphCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CGraphCtrl(QWidget* parent = nullptr);
    ~CGraphCtrl() override;

    // Takes the placeholder's place in its parent (geometry, object name),
    // deletes the placeholder and uses the parent's font at 12 pixels in
    // Arial. False when there is no placeholder or parent.
    bool CreateFromPlaceholder(QWidget* placeholder);

    void SetGridColor(const QColor& color) { gridColor_ = color; }
    void SetLabelColor(const QColor& color) { labelColor_ = color; }
    void SetBackgroundColor(const QColor& color) { backgroundColor_ = color; }
    void SetTopLabel(const QString& text) { topLabel_ = text; }
    void SetBottomLabel(const QString& text) { bottomLabel_ = text; }
    // Spacings of 2 or less become 3.
    void SetGridSpacing(std::uint16_t spacing);
    // False, and nothing changes, unless maximum > minimum: painting divides
    // by their difference.
    bool SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetStep(std::uint16_t step);
    std::uint16_t GetStep() const { return step_; }

    bool AddCurve(std::int32_t id, const QColor& color, std::int32_t lineWidth, const QString& name);
    GraphCurve* ClearCurve(std::int32_t id);
    void ClearAllCurves();
    // Clamps the sample to the range; false for an unknown curve.
    bool AddValue(std::int32_t sample, std::int32_t id);
    void SetBarMode(std::int32_t id, bool bars);
    bool GetBarMode(std::int32_t id) const;
    void SetCurveVisible(std::int32_t id, bool visible);
    // After new samples: the vertical grid moves with them, then a repaint.
    void Advance();

    const GraphCurve* Curve(std::int32_t id) const;
    // The placeholder's size, or none.
    QSize sizeHint() const override { return preferred_.isValid() ? preferred_ : QWidget::sizeHint(); }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t gridOffset() const { return gridOffset_; }

    // Samples that fit a plot width: width / step + 3, or + 2 when the width
    // is a multiple of the step; at least 1.
    static std::int32_t CapacityFor(std::int32_t plotWidth, std::int32_t step);
    // The pixel height of a stored value: h * value / (maximum - minimum),
    // at least 2 so that a zero stays visible above the bottom edge.
    static std::int32_t SampleHeight(std::int32_t height, std::int32_t value, std::int32_t span);

    // The title in lines of at most width pixels, broken between words and
    // at most maxLines of them; cut when a line had to end in an ellipsis.
    struct TitleLines {
        QStringList lines;
        bool cut = false;
    };
    static TitleLines WrapTitle(const QFontMetrics& metrics, const QString& title, int width, int maxLines);
    // The whole title when the chart's present size cuts it, else empty.
    QString TitleToolTip() const;

    bool m_bShowScale = false;
    bool m_bShowGrid = true;
    bool m_bShowLegend = false;
    QString m_strTitle;

Q_SIGNALS:
    // Right button released or left double click, at this position.
    void popupRequested(const QPoint& position);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    GraphCurve* find(std::int32_t id);
    const GraphCurve* find(std::int32_t id) const;
    std::size_t longestCurve() const;
    int paintScale(QPainter& painter, int height);
    void paintGrid(QPainter& painter, int left, int height);
    void paintCurves(QPainter& painter, int left, int height);
    void paintTitle(QPainter& painter);
    TitleLines titleLines() const;

    QColor labelColor_ = QColor(0xFF, 0xFF, 0);
    QColor backgroundColor_ = QColor(0, 0, 0);
    QColor gridColor_ = QColor(0, 0x96, 0);
    QString topLabel_ = QStringLiteral("100%");
    QString bottomLabel_ = QStringLiteral("0%");
    std::int32_t gridOffset_ = 0;
    std::int32_t capacity_ = -1;
    std::int32_t maximum_ = 100;
    std::int32_t minimum_ = 0;
    std::int32_t gridSpacing_ = 10;
    std::uint16_t step_ = 2;
    std::vector<std::unique_ptr<GraphCurve>> curves_;
    QSize preferred_;
};
