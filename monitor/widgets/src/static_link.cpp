/*
 * Makes a label act as a link by handling the left button's release. The click is first reported
 * if asked for, then the target is opened through the replaceable opener, and updateLook recolours
 * the text from visited_.
 */
#include "widgets/static_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    updateLook();
}

void CStaticLink::setUnderline(bool underline)
{
    QFont look = font();
    look.setUnderline(underline);
    setFont(look);
}

const QColor& CStaticLink::unvisitedColor()
{
    static const QColor blue(0x00, 0x00, 0xFF);
    return blue;
}

const QColor& CStaticLink::visitedColor()
{
    static const QColor purple(0x80, 0x00, 0x80);
    return purple;
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label does not count, so a press can be taken back by dragging away.
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Members are still read after this signal, so a directly connected slot must not delete the
    // label.
    if (notifyParent_)
        Q_EMIT clicked();
    if (!openOnClick_)
        return;
    const QUrl url = QUrl::fromUserInput(linkTarget());
    const bool opened = opener_ ? opener_(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        QApplication::beep();
    }
    visited_ = true;
    updateLook();
}

void CStaticLink::updateLook()
{
    QPalette look = palette();
    look.setColor(QPalette::WindowText, visited_ ? visitedColor() : unvisitedColor());
    setPalette(look);
}
