#pragma once

#include <QString>

#include "acquisition/can_net_info.h"

class CurveConfig;

// Why a run may not start: a message box's title and text; empty when it may.
struct StartRefusal {
    QString title;
    QString text;
    bool isEmpty() const { return text.isEmpty(); }
};

// Every row of a net needs the same bit rate, and every value must lie in
// the frame: 1 ≤ Pos and Pos − 1 + width ≤ 8 bytes (64 on a CAN FD net).
StartRefusal checkStart(const CurveConfig& config, const CanNetTable& nets);
