/*
 * Paints an icon scaled to the widget with a level bar over it that grows from the bottom edge.
 */
#include "widgets/level_icon.h"

#include "widgets/colorref.h"

#include <QPainter>

QColor CLevelIconStatic::LevelColor()
{
    return FromColorRef(0xFF8000);
}

void CLevelIconStatic::ShowIcon(const QIcon& icon)
{
    icon_ = icon;
    repaint();
}

void CLevelIconStatic::SetLevel(int pixels)
{
    level_ = pixels;
    update();
}

void CLevelIconStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    if (!icon_.isNull())
        painter.drawPixmap(rect(), icon_.pixmap(size()));
    // Drawn after the icon so that it covers it: at height 32, level 10 fills rows 22 to 31.
    if (level_ != 0)
        painter.fillRect(QRect(0, height() - level_, width(), level_), LevelColor());
}
