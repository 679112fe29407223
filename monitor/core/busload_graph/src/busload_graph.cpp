/*
 * Carries bus-load samples from the poll thread to the GUI thread and draws them. AddSample
 * converts the input to percentages, stores them in a ring under the lock and posts takeSamples,
 * which empties the ring into the curves and redraws once. The ring indexes, the countdown and the
 * maximum frame rate are shared and need the lock; curves and the options popup belong to the GUI
 * thread. The 8-bit indexes wrap by themselves at the ring's 256 entries, so the two sizes must
 * stay matched.
 */
#include "busload_graph/busload_graph.h"

#include "busload_graph/busload_samples.h"
#include "busload_graph/graph_options_dlg.h"
#include "widgets/colorref.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// COLORREF order, blue in the high byte: 0xFF0000 is blue and 0x006AFF orange.
constexpr std::array<std::uint32_t, 4> kCurveColors = {0xFF0000, 0x000000, 0x006AFF, 0x117F00};
constexpr const char* kCurveNames[] = {"bus load", "fps", "fps Tx", "fps Rx"};
constexpr std::uint16_t kGridSpacing = 12;
constexpr std::uint16_t kStep = 4;

}  // namespace

CBusLoadGraph::CBusLoadGraph(QWidget* parent) : CGraphCtrl(parent)
{
    m_strTitle = QStringLiteral("(click right or doubleclick to configure)");
    SetBackgroundColor(FromColorRef(0xFFFFFF));
    SetGridColor(FromColorRef(0xC8C8C8));
    SetLabelColor(FromColorRef(0x000000));
    for (int curve = 0; curve < 4; ++curve) {
        AddCurve(curve, FromColorRef(kCurveColors[std::size_t(curve)]), 1, QString::fromLatin1(kCurveNames[curve]));
        SetCurveVisible(curve, curve == busload::kBusLoad);
    }
    m_bShowGrid = true;
    SetGridSpacing(kGridSpacing);
    SetStep(kStep);
    SetTopLabel(QStringLiteral("100%"));
    SetBottomLabel(QStringLiteral("0"));
    m_bShowScale = false;
    SetRange(0, 100);
    connect(this, &CGraphCtrl::popupRequested, this, &CBusLoadGraph::ShowOptions);
}

CBusLoadGraph::~CBusLoadGraph() = default;

// A GUI that lags a whole ring behind loses the oldest samples, never the
// ring: a full ring must not read as an empty one.
void CBusLoadGraph::AddSample(const GraphSampleInput& input)
{
    bool post = false;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // An empty ring arms the countdown, so the second sample posts one call for both. While
        // samples wait the countdown stays at 0 and posts nothing more, which keeps a slow GUI
        // from piling up calls.
        if (read_ == write_)
            countdown_ = 2;
        ring_[write_] = busload::Samples(input);
        maxFps_ = busload::MaxFps(input.nominalKbit, input.dataKbit);
        ++write_;
        if (write_ == read_)
            ++read_;
        if (countdown_ != 0)
            post = --countdown_ == 0;
    }
    if (post)
        QMetaObject::invokeMethod(this, &CBusLoadGraph::takeSamples, Qt::QueuedConnection);
}

void CBusLoadGraph::takeSamples()
{
    bool added = false;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        for (; read_ != write_; ++read_) {
            for (int curve = 0; curve < 4; ++curve)
                AddValue(ring_[read_][std::size_t(curve)], curve);
            added = true;
        }
    }
    // A call that finds the ring already emptied, as after Empty, draws nothing.
    if (added)
        Advance();
}

int CBusLoadGraph::Pending()
{
    const std::lock_guard<std::mutex> guard(lock_);
    // The cast undoes the wrap: write 3 and read 250 give -247, which is 9 as an 8-bit value.
    return std::uint8_t(write_ - read_);
}

void CBusLoadGraph::Empty()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        write_ = read_ = 0;
        countdown_ = 0;
    }
    ClearAllCurves();
    update();
}

void CBusLoadGraph::SetCurveModes(std::int32_t m0, std::int32_t m1, std::int32_t m2, std::int32_t m3)
{
    const std::int32_t modes[] = {m0, m1, m2, m3};
    for (int curve = 0; curve < 4; ++curve) {
        const bool visible = modes[curve] != 0;
        SetCurveVisible(curve, visible);
        // A hidden curve keeps its bar setting, and SetBarMode is called only for a real change.
        if (visible && GetBarMode(curve) != (modes[curve] == 2))
            SetBarMode(curve, modes[curve] == 2);
    }
    Advance();
}

void CBusLoadGraph::ShowOptions(const QPoint& position)
{
    // Created once and then reused, so the popup keeps its selections; as its parent, the graph
    // deletes it.
    if (!options_)
        options_ = new CGraphOptionsDlg(
            kCurveColors, {true, false, false, false},
            [this](std::int32_t m0, std::int32_t m1, std::int32_t m2, std::int32_t m3) {
                SetCurveModes(m0, m1, m2, m3);
            },
            this);
    options_->adjustSize();
    QPoint at = mapToGlobal(position);
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1919 a
        // popup 200 wide asked for at 1900 moves to 1720.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - options_->width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - options_->height())));
    }
    options_->move(at);
    {
        const std::lock_guard<std::mutex> guard(lock_);
        options_->SetMaxFps(maxFps_);
    }
    options_->show();
}
