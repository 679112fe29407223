/*
 * Checks the numbers typed for a value axis and decides which grid box is on, without touching
 * widgets.
 */
#include "dialogs/axis_rules.h"

#include <QLocale>

QString axisNumberText(double value)
{
    return QString::number(value, 'g', 16);
}

AxisPageCheck checkAxisPage(AxisPageTexts& texts, CustomAxisSetting* out)
{
    // Changes the caller's texts even when the check fails later.
    for (QString* text : {&texts.min, &texts.max, &texts.step})
        text->replace(QLatin1Char(','), QLatin1Char('.'));
    const QLocale c = QLocale::c();
    bool ok[3] = {false, false, false};
    const double min = c.toDouble(texts.min.trimmed(), &ok[0]);
    const double max = c.toDouble(texts.max.trimmed(), &ok[1]);
    const double step = c.toDouble(texts.step.trimmed(), &ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return AxisPageCheck::NotANumber;
    // Written as a negation so that NaN fails too.
    if (!(min < max))
        return AxisPageCheck::EmptyRange;
    if (!(step < max - min)) {
        // For -100 to 100 a step of 200 is refused and replaced by 40.
        texts.step = axisNumberText((max - min) / 5);
        return AxisPageCheck::StepTooLarge;
    }
    if (out) {
        out->min = min;
        out->max = max;
        out->step = step;
    }
    return AxisPageCheck::Valid;
}

GridBoxes gridAfterLeftChange(bool leftChecked, bool rightVisible)
{
    return {leftChecked, rightVisible, !leftChecked};
}

GridBoxes gridAfterRightChange(bool rightChecked, bool rightVisible)
{
    // A hidden right axis always leaves the grid on the left.
    return {!rightVisible || !rightChecked, rightVisible, rightChecked && rightVisible};
}
