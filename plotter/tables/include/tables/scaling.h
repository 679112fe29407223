#pragma once

#include <QString>

// The six texts of the curve scaling dialog.
struct ScalingFields {
    QString rawMin;
    QString rawMax;
    QString valueMin;
    QString valueMax;
    QString scale;
    QString offset;
};

struct ScalingResult {
    bool allNumbers = false;  // the four range texts were numbers
    bool rawRangeEmpty = false;  // raw minimum and maximum are equal
};

// Scale and offset from the two points of the range texts (decimal commas
// become points in the texts). A range text that is no number counts as 0
// together with every range text after it.
ScalingResult calculateScaling(ScalingFields& fields);

// Fills a missing range from scale and offset for the values −100 to +100.
// Nothing changes when scale or offset is no number, or scale is 0.
void completeScalingRanges(ScalingFields& fields);
