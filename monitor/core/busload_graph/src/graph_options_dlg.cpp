/*
 * Builds one row per curve, a coloured name and a mode box, with the maximum frame rate below. Any
 * choice by the user sends all four modes through the callback given at construction, so the
 * receiver gets the full state and needs no memory of earlier choices.
 */
#include "busload_graph/graph_options_dlg.h"

#include "widgets/colorref.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr const char* kCurveNames[] = {"bus load", "fps", "fps Tx", "fps Rx"};

}  // namespace

CGraphOptionsDlg::CGraphOptionsDlg(const std::array<std::uint32_t, 4>& colors, const std::array<bool, 4>& shown,
                                   CurveModes modes, QWidget* parent)
    : QDialog(parent, Qt::Popup), maxFps_(new QLabel(this)), report_(std::move(modes))
{
    auto* layout = new QGridLayout(this);
    for (int curve = 0; curve < 4; ++curve) {
        auto* name = new QLabel(QString::fromLatin1(kCurveNames[curve]), this);
        QPalette look = name->palette();
        look.setColor(QPalette::WindowText, FromColorRef(colors[std::size_t(curve)]));
        name->setPalette(look);
        auto* mode = new QComboBox(this);
        // The order is the protocol: report passes the item index on as the mode, 0 hidden, 1
        // line, 2 bars.
        mode->addItems({QStringLiteral("hidden"), QStringLiteral("line"), QStringLiteral("bars")});
        mode->setCurrentIndex(shown[std::size_t(curve)] ? 1 : 0);
        // The activated signal comes from user choices only, so setting the index in code does not
        // call back.
        connect(mode, qOverload<int>(&QComboBox::activated), this, &CGraphOptionsDlg::report);
        layout->addWidget(name, curve, 0);
        layout->addWidget(mode, curve, 1);
        modes_[std::size_t(curve)] = mode;
    }
    layout->addWidget(maxFps_, 4, 0, 1, 2);
}

void CGraphOptionsDlg::SetMaxFps(std::int32_t fps)
{
    maxFps_->setText(fps ? QStringLiteral("Max-fps = %1").arg(fps) : QString());
}

QString CGraphOptionsDlg::maxFpsText() const
{
    return maxFps_->text();
}

void CGraphOptionsDlg::report()
{
    report_(modes_[0]->currentIndex(), modes_[1]->currentIndex(), modes_[2]->currentIndex(), modes_[3]->currentIndex());
}
