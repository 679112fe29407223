#pragma once

// The geometry rules of the bare plot view's restore button.

#include <QPoint>
#include <QSize>

#include <algorithm>
#include <cstdlib>

// More than 2 pixels away in x or in y: the button is dragged, not clicked.
inline bool IsRestoreButtonDrag(QPoint start, QPoint now)
{
    return std::abs(now.x() - start.x()) > 2 || std::abs(now.y() - start.y()) > 2;
}

// The button stays inside the plot canvas.
inline QPoint ClampRestoreButton(QPoint wanted, QSize canvas, QSize button)
{
    return {std::clamp(wanted.x(), 0, std::max(0, canvas.width() - button.width())),
            std::clamp(wanted.y(), 0, std::max(0, canvas.height() - button.height()))};
}

// Within 15 pixels of the canvas's right or bottom edge: put back to (10, 10).
inline bool RestoreButtonNearEdge(QPoint position, QSize canvas)
{
    return position.x() >= canvas.width() - 15 || position.y() >= canvas.height() - 15;
}

// The button with its long hint: one and a half times the text, 32 high.
inline QSize RestoreHintSize(int textWidth)
{
    return {3 * textWidth / 2, 32};
}
