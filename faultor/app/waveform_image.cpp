/*
 * Turns a left or right double-click into the doubleClicked signal, with the position relative to
 * the widget; other buttons are ignored.
 */
#include "waveform_image.h"

#include <QMouseEvent>

namespace faultor {

void WaveformImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit doubleClicked(event->button() == Qt::LeftButton ? MouseButton::Left : MouseButton::Right, event->pos().x(),
                           event->pos().y());
}

}  // namespace faultor
