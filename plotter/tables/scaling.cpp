/*
 * Converts in place between two points and the line value = scale * raw + offset, reading and
 * writing numbers in the C locale.
 */
#include "tables/scaling.h"

#include <QLocale>

namespace {

QString numberText(double value)
{
    return QString::number(value, 'g', 16);
}

}  // namespace

ScalingResult calculateScaling(ScalingFields& fields)
{
    QString* range[] = {&fields.rawMin, &fields.rawMax, &fields.valueMin, &fields.valueMax};
    double values[4] = {0, 0, 0, 0};
    ScalingResult result;
    result.allNumbers = true;
    const QLocale c = QLocale::c();
    for (int i = 0; i < 4; ++i) {
        range[i]->replace(QLatin1Char(','), QLatin1Char('.'));
        // Only the conversion is skipped after a bad text; commas are still replaced in the later
        // ones.
        if (!result.allNumbers)
            continue;
        bool ok = false;
        const double value = c.toDouble(range[i]->trimmed(), &ok);
        if (ok)
            values[i] = value;
        else
            result.allNumbers = false;
    }
    const double d = values[1] - values[0];
    double scale = 0.0;
    double offset = 0.0;
    // Equal raw ends leave both results at 0. Raw 0 to 200 with values -10 to 90 gives scale 100 /
    // 200 = 0.5 and offset 90 - 0.5 * 200 = -10.
    if (d != 0.0) {
        scale = (values[3] - values[2]) / d;
        offset = values[3] - scale * values[1];
    }
    result.rawRangeEmpty = d == 0.0;
    fields.scale = numberText(scale);
    fields.offset = numberText(offset);
    return result;
}

void completeScalingRanges(ScalingFields& fields)
{
    if (!fields.rawMin.isEmpty() && !fields.rawMax.isEmpty() && !fields.valueMin.isEmpty() &&
        !fields.valueMax.isEmpty())
        return;
    const QLocale c = QLocale::c();
    bool scaleOk = false;
    bool offsetOk = false;
    const double scale = c.toDouble(fields.scale.trimmed(), &scaleOk);
    const double offset = scaleOk ? c.toDouble(fields.offset.trimmed(), &offsetOk) : 0.0;
    if (!scaleOk || !offsetOk || scale == 0.0)
        return;
    // Solves the line for raw: scale 0.5 and offset 10 give -220 and 180. All four texts are
    // replaced, even if just one was missing.
    fields.rawMin = numberText((-100 - offset) / scale);
    fields.rawMax = numberText((100 - offset) / scale);
    fields.valueMin = QStringLiteral("-100.0");
    fields.valueMax = QStringLiteral("+100.0");
}
