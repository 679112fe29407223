#pragma once

#include "faultor/pattern.h"

#include <QLabel>

namespace faultor {

// A waveform or legend image that reports double-clicks with the mouse
// position relative to the image.
class WaveformImage : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void doubleClicked(faultor::MouseButton button, int x, int y);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace faultor
