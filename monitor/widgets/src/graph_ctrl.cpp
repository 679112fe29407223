/*
 * Draws scrolling curves or bars from samples fed in rounds: AddValue stores a sample for a curve,
 * then Advance shifts the grid and asks for a repaint. Painting changes the samples too, as
 * paintCurves fills up short curves and drops the oldest values. capacity_ links the two, because
 * Advance uses it to work out how many samples the next paint will drop; -1 means it must be
 * computed again from the plot width. Scale, grid, curves and title are painted in that order, and
 * the scale decides where the plot begins.
 */
#include "widgets/graph_ctrl.h"

#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kScaleLabelGap = 6;
constexpr int kScaleLineGap = 12;
constexpr int kTextLeft = 10;
constexpr int kTextRight = 2;
constexpr int kTextTop = 2;
constexpr std::int32_t kMinimumHeight = 2;
constexpr int kFontPixels = 12;

}  // namespace

CGraphCtrl::CGraphCtrl(QWidget* parent) : QWidget(parent)
{
    // With this attribute Qt does not erase the background, so paintEvent must fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGraphCtrl::~CGraphCtrl() = default;

// Takes over the placeholder's place and size rules and then deletes it, so the caller's pointer
// is dead after true; on false it is untouched.
bool CGraphCtrl::CreateFromPlaceholder(QWidget* placeholder)
{
    if (!placeholder || !placeholder->parentWidget())
        return false;
    QWidget* parent = placeholder->parentWidget();
    setParent(parent);
    setGeometry(placeholder->geometry());
    setObjectName(placeholder->objectName());
    setMinimumSize(placeholder->minimumSize());
    setMaximumSize(placeholder->maximumSize());
    setSizePolicy(placeholder->sizePolicy());
    preferred_ = placeholder->size();
    if (parent->layout())
        delete parent->layout()->replaceWidget(placeholder, this);
    delete placeholder;
    QFont small = parent->font();
    small.setFamily(QStringLiteral("Arial"));
    small.setPixelSize(kFontPixels);
    setFont(small);
    show();
    return true;
}

void CGraphCtrl::SetGridSpacing(std::uint16_t spacing)
{
    // The spacing is a loop step in paintGrid and a divisor in Advance, so 0 to 2 become 3.
    gridSpacing_ = spacing > 2 ? spacing : 3;
}

bool CGraphCtrl::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    // Refusing an empty or reversed range keeps the clamp in AddValue valid and the divisor in
    // SampleHeight above zero. Samples already stored are not converted to a new range.
    if (maximum <= minimum)
        return false;
    minimum_ = minimum;
    maximum_ = maximum;
    return true;
}

void CGraphCtrl::SetStep(std::uint16_t step)
{
    // CapacityFor divides by the step, so 0 becomes 1; a new step also changes how many samples
    // fit.
    step_ = std::max<std::uint16_t>(step, 1);
    capacity_ = -1;
}

GraphCurve* CGraphCtrl::find(std::int32_t id)
{
    return const_cast<GraphCurve*>(std::as_const(*this).find(id));
}

// The curve at the index of its id when it is there, else the last one with
// the id.
const GraphCurve* CGraphCtrl::find(std::int32_t id) const
{
    if (id >= 0 && std::size_t(id) < curves_.size() && curves_[std::size_t(id)]->id == id)
        return curves_[std::size_t(id)].get();
    for (auto curve = curves_.rbegin(); curve != curves_.rend(); ++curve)
        if ((*curve)->id == id)
            return curve->get();
    return nullptr;
}

const GraphCurve* CGraphCtrl::Curve(std::int32_t id) const
{
    return find(id);
}

bool CGraphCtrl::AddCurve(std::int32_t id, const QColor& color, std::int32_t lineWidth, const QString& name)
{
    // Duplicate ids are not refused: with two curves of id 5 at indexes 0 and 1, find returns the
    // second.
    auto curve = std::make_unique<GraphCurve>();
    curve->id = id;
    curve->color = color;
    curve->lineWidth = lineWidth;
    curve->name = name;
    curves_.push_back(std::move(curve));
    return true;
}

GraphCurve* CGraphCtrl::ClearCurve(std::int32_t id)
{
    GraphCurve* curve = find(id);
    if (curve)
        curve->samples.clear();
    return curve;
}

void CGraphCtrl::ClearAllCurves()
{
    for (auto curve = curves_.rbegin(); curve != curves_.rend(); ++curve)
        (*curve)->samples.clear();
}

bool CGraphCtrl::AddValue(std::int32_t sample, std::int32_t id)
{
    GraphCurve* curve = find(id);
    if (!curve)
        return false;
    // Stored as the distance above the minimum: in a range of 10 to 110, 60 becomes 50 and 200
    // becomes 100.
    curve->samples.push_back(std::clamp(sample, minimum_, maximum_) - minimum_);
    return true;
}

void CGraphCtrl::SetBarMode(std::int32_t id, bool bars)
{
    if (GraphCurve* curve = find(id))
        curve->barMode = bars;
}

bool CGraphCtrl::GetBarMode(std::int32_t id) const
{
    const GraphCurve* curve = find(id);
    return curve && curve->barMode;
}

void CGraphCtrl::SetCurveVisible(std::int32_t id, bool visible)
{
    if (GraphCurve* curve = find(id))
        curve->visible = visible;
}

std::size_t CGraphCtrl::longestCurve() const
{
    std::size_t longest = 0;
    for (const auto& curve : curves_)
        longest = std::max(longest, curve->samples.size());
    return longest;
}

void CGraphCtrl::Advance()
{
    const auto n = std::int32_t(longestCurve());
    // The next paint will drop n - capacity_ + 1 samples, so the grid moves left by as many steps.
    // With step 2, spacing 13 and n equal to the capacity, an offset of 0 becomes -2 and one of
    // -12 becomes -1.
    if (capacity_ > 0 && n >= capacity_)
        gridOffset_ = (gridOffset_ - step_ * (n - capacity_ + 1)) % gridSpacing_;
    update();
}

std::int32_t CGraphCtrl::CapacityFor(std::int32_t plotWidth, std::int32_t step)
{
    // One more than the samples kept, as paintCurves trims until the count is below it. 100 pixels
    // at step 2 give 52, so 51 samples span 0 to 100; 101 pixels give 53, and the last sample lies
    // at 102.
    const std::int32_t capacity = plotWidth / step + (plotWidth % step ? 3 : 2);
    return std::max(capacity, 1);
}

std::int32_t CGraphCtrl::SampleHeight(std::int32_t height, std::int32_t value, std::int32_t span)
{
    // The product is made in 64 bits because height times value can exceed 32. Height 200, value
    // 50 and span 100 give 100; value 0 still gives 2, which keeps the curve visible.
    return std::max(std::int32_t(std::int64_t(height) * value / span), kMinimumHeight);
}

void CGraphCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int height = this->height();
    painter.fillRect(rect(), backgroundColor_);
    const int left = m_bShowScale ? paintScale(painter, height) : 0;
    if (m_bShowGrid)
        paintGrid(painter, left, height);
    paintCurves(painter, left, height);
    if (!m_strTitle.isEmpty() || m_bShowLegend)
        paintTitle(painter);
}

// Returns the plot's left edge: a widest label of 30 pixels puts the scale line, and so the edge,
// at 42.
int CGraphCtrl::paintScale(QPainter& painter, int height)
{
    const QFontMetrics metrics(font());
    const int w = std::max(metrics.horizontalAdvance(topLabel_), metrics.horizontalAdvance(bottomLabel_));
    painter.setPen(labelColor_);
    painter.drawText(QRect(0, kTextTop, w + kScaleLabelGap, metrics.height()), Qt::AlignRight, topLabel_);
    painter.drawText(QRect(0, height - metrics.height() - kTextTop, w + kScaleLabelGap, metrics.height()),
                     Qt::AlignRight, bottomLabel_);
    painter.setPen(QPen(gridColor_, 1));
    painter.drawLine(w + kScaleLineGap, 0, w + kScaleLineGap, height);
    return w + kScaleLineGap;
}

void CGraphCtrl::paintGrid(QPainter& painter, int left, int height)
{
    painter.setPen(QPen(gridColor_, 1));
    const int right = width();
    for (int y = height - 1; y >= 0; y -= gridSpacing_)
        painter.drawLine(left, y, right, y);
    // Once the grid has scrolled the offset can be negative, so the first line may fall inside the
    // scale and is skipped.
    for (int x = left + gridOffset_; x < right; x += gridSpacing_)
        if (x >= left)
            painter.drawLine(x, 0, x, height);
}

void CGraphCtrl::paintCurves(QPainter& painter, int left, int height)
{
    if (capacity_ == -1)
        capacity_ = CapacityFor(width() - left, step_);
    const std::size_t longest = longestCurve();
    if (curves_.empty() || longest == 0)
        return;
    const std::int32_t span = maximum_ - minimum_;
    for (const auto& curve : curves_) {
        std::deque<std::int32_t>& samples = curve->samples;
        // A shorter curve repeats its last value, or zero if it has none, so that index i means
        // the same position in every curve.
        if (samples.empty())
            samples.push_back(0);
        samples.resize(longest, samples.back());
        // Leaves at most capacity_ - 1 samples. A plot with no room has capacity 1, which empties
        // the curve and ends the painting.
        while (!samples.empty() && std::int32_t(samples.size()) >= capacity_)
            samples.pop_front();
        if (samples.empty())
            return;
        // Hidden curves are skipped only after filling and trimming, so they still line up when
        // shown again.
        if (!curve->visible)
            continue;
        if (curve->barMode) {
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const int g = SampleHeight(height, samples[i], span);
                // The first pixel of each step stays free as a gap: at step 4, bar 2 starts 9
                // pixels in and is 3 wide.
                const int x = left + step_ * int(i) + 1;
                painter.fillRect(QRect(x, height - g, step_ - 1, g), curve->color);
            }
            continue;
        }
        painter.setPen(QPen(curve->color, curve->lineWidth));
        // A lone sample is joined to the bottom by an upright line; otherwise the first segment
        // has no length.
        QPoint from(left, height - (longest == 1 ? kMinimumHeight : SampleHeight(height, samples.front(), span)));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const QPoint to(left + step_ * int(i), height - SampleHeight(height, samples[i], span));
            painter.drawLine(from, to);
            from = to;
        }
    }
}

CGraphCtrl::TitleLines CGraphCtrl::WrapTitle(const QFontMetrics& metrics, const QString& title, int width, int maxLines)
{
    TitleLines result;
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString line;
    for (const QString& word : words) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        result.lines << line;
        line = word;
    }
    if (!line.isEmpty())
        result.lines << line;
    if (result.lines.size() > maxLines) {
        result.cut = true;
        const QStringList rest = result.lines.mid(std::max(maxLines - 1, 0));
        result.lines = result.lines.mid(0, std::max(maxLines - 1, 0));
        if (maxLines > 0)
            result.lines << rest.join(QLatin1Char(' '));
    }
    for (QString& shown : result.lines) {
        if (metrics.horizontalAdvance(shown) <= width)
            continue;
        shown = metrics.elidedText(shown, Qt::ElideRight, width);
        result.cut = true;
    }
    return result;
}

CGraphCtrl::TitleLines CGraphCtrl::titleLines() const
{
    const QFontMetrics metrics(font());
    const int maxLines = std::max((height() - kTextTop) / std::max(metrics.height(), 1), 1);
    return WrapTitle(metrics, m_strTitle, width() - kTextLeft - kTextRight, maxLines);
}

QString CGraphCtrl::TitleToolTip() const
{
    return titleLines().cut ? m_strTitle : QString();
}

bool CGraphCtrl::event(QEvent* event)
{
    // Only tooltip requests are handled here, and the full title is shown just when titleLines had
    // to cut it.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const QString tip = TitleToolTip();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
}

void CGraphCtrl::paintTitle(QPainter& painter)
{
    const QFontMetrics metrics(font());
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(backgroundColor_);
    int y = kTextTop;
    if (!m_strTitle.isEmpty()) {
        painter.setPen(labelColor_);
        // A title wider than the chart goes on as many lines as it needs.
        for (const QString& line : titleLines().lines) {
            painter.drawText(QPoint(kTextLeft, y + metrics.ascent()), line);
            y += metrics.height();
        }
        if (!m_bShowLegend)
            return;
    }
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        const GraphCurve& curve = *curves_[i];
        if (!curve.visible)
            continue;
        painter.setPen(curve.color);
        painter.drawText(QPoint(kTextLeft, y + metrics.ascent()), curve.name);
        if (i + 1 < curves_.size())
            y += metrics.height();
    }
}

void CGraphCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    capacity_ = -1;
    update();
}

void CGraphCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        Q_EMIT popupRequested(event->pos());
    QWidget::mouseReleaseEvent(event);
}

void CGraphCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT popupRequested(event->pos());
    QWidget::mouseDoubleClickEvent(event);
}
