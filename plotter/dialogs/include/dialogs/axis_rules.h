#pragma once

#include <QString>

#include "config/curve_config.h"

// The texts of one value-axis page.
struct AxisPageTexts {
    QString min;
    QString max;
    QString step;
};

enum class AxisPageCheck {
    Valid,
    NotANumber,
    EmptyRange,  // minimum not below maximum
    StepTooLarge,  // the step text now holds a fifth of the range
};

// Replaces decimal commas, reads the texts in the C locale and checks the
// range and step; a step too large is replaced by (max − min) / 5.
AxisPageCheck checkAxisPage(AxisPageTexts& texts, CustomAxisSetting* out);
QString axisNumberText(double value);

// The two grid boxes: the grid follows exactly one axis, and only a shown
// right axis may carry it.
struct GridBoxes {
    bool leftChecked;
    bool leftEnabled;
    bool rightChecked;
};
GridBoxes gridAfterLeftChange(bool leftChecked, bool rightVisible);
GridBoxes gridAfterRightChange(bool rightChecked, bool rightVisible);
