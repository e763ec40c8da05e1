/*
 * Turns the four calibration box texts into a checked plan of six single-point writes, or into one
 * refusal message. Each value is checked against its point's kind, and the two (raw, scaled) pairs
 * give a gain and offset held in single precision. The same code also formats the polled ratio and
 * current texts for display. No widget is touched; callers pass texts and point ids.
 */
#include "aicalmath.h"

#include "dbcontrol.h"
#include "floatformat.h"
#include "numbertext.h"
#include "resultnumbers.h"

#include <QStringList>

#include <cmath>

namespace aicalmath {

namespace {

// The scaled boxes take a current of the loop, as their own entry check does.
constexpr double kScaledLow = 3;
constexpr double kScaledHigh = 23;

// Applies the same float type and 3 to 23 range check the scaled boxes use, then converts the text
// to point form and fits it to a float point. Either step may fill problem and return nothing.
std::optional<std::string> scaledText(const QString& text, QString* problem)
{
    dbctl::EditChecks checks;
    checks.dataType = dbctl::dtFloat;
    checks.rangeEdit = true;
    checks.rangeLow = kScaledLow;
    checks.rangeHigh = kScaledHigh;
    const std::optional<QString> checked = dbctl::checkEdit(text, checks, problem);
    if (!checked)
        return std::nullopt;
    return dbctl::fitToPoint(dbctl::toPointText(*checked), dbctl::PointKind::Float, problem);
}

// Raw counts get no range check of their own; fitting to a U16 point refuses a count that does not
// fit.
std::optional<std::string> rawText(const QString& text, QString* problem)
{
    return dbctl::fitToPoint(dbctl::toPointText(text), dbctl::PointKind::U16, problem);
}

QString refusalText(const char* what, const QString& problem)
{
    return QStringLiteral("%1: %2\nThe calibration was not written.").arg(QLatin1String(what), problem);
}

}  // namespace

// Example: raw 1000 and 5000, scaled 4 and 20. Then d = 4000, gain = 16 / 4000 = 0.004, and offset
// = 4 - 1000 × 0.004 = 0. The difference is rounded to float before the zero test and the
// division.
std::optional<Line> line(double rawZero, double rawSpan, double scaledZero, double scaledSpan)
{
    const float d = static_cast<float>(rawSpan - rawZero);
    if (d == 0)
        return std::nullopt;
    const float gain = static_cast<float>((scaledSpan - scaledZero) / static_cast<double>(d));
    // The offset uses the already rounded gain, so raw zero maps back to scaled zero under the
    // values the unit stores.
    const float offset = static_cast<float>(scaledZero - rawZero * static_cast<double>(gain));
    return Line{gain, offset};
}

Plan plan(const Boxes& boxes, const Points& points)
{
    Plan result;
    QString problem;
    const std::optional<std::string> scaledZero = scaledText(boxes.scaledZero, &problem);
    // Checks run in box order and stop at the first failure. One problem string serves all four
    // checks, since each failure returns at once.
    if (!scaledZero)
        return {{}, refusalText("Scaled Zero", problem)};
    const std::optional<std::string> scaledSpan = scaledText(boxes.scaledSpan, &problem);
    if (!scaledSpan)
        return {{}, refusalText("Scaled Span", problem)};
    const std::optional<std::string> rawZero = rawText(boxes.rawZero, &problem);
    if (!rawZero)
        return {{}, refusalText("Raw Zero", problem)};
    const std::optional<std::string> rawSpan = rawText(boxes.rawSpan, &problem);
    if (!rawSpan)
        return {{}, refusalText("Raw Span", problem)};

    // The line is computed from the texts about to be written, parsed back, rather than from the
    // boxes as typed.
    const std::optional<Line> through = line(*numtext::tryStrToFiniteFloat(QString::fromStdString(*rawZero)),
                                             *numtext::tryStrToFiniteFloat(QString::fromStdString(*rawSpan)),
                                             *numtext::tryStrToFiniteFloat(dbctl::fromPointText(*scaledZero)),
                                             *numtext::tryStrToFiniteFloat(dbctl::fromPointText(*scaledSpan)));
    if (!through)
        return {{},
                QStringLiteral("The raw zero and the raw span are both %1: no line runs through a single point.\n"
                               "Capture the zero and the span at two different currents.\n"
                               "The calibration was not written.")
                    .arg(QString::fromStdString(*rawZero))};
    // Rounding gain or offset to float can reach infinity; such a line is refused rather than
    // written.
    if (!std::isfinite(through->gain) || !std::isfinite(through->offset))
        return {{},
                QStringLiteral("The line through the two points is out of range.\nThe calibration was not written.")};

    result.writes = {
        {points.scaledZero, *scaledZero, "Scaled Zero"},
        {points.scaledSpan, *scaledSpan, "Scaled Span"},
        {points.rawZero, *rawZero, "Raw Zero"},
        {points.rawSpan, *rawSpan, "Raw Span"},
        {points.gain, floatfmt::toolkitText(static_cast<double>(through->gain)), "Scaling Factor"},
        {points.offset, floatfmt::toolkitText(static_cast<double>(through->offset)), "Zero Offset"},
    };
    return result;
}

std::optional<QString> ratioPercentText(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    const std::optional<double> ratio = numtext::tryStrToFiniteFloat(value);
    if (!ratio)
        return std::nullopt;
    // Truncation goes toward zero: "0.456" becomes 45.6, shown as 45, and "-0.019" becomes -1.9,
    // shown as -1. The 1e15 bound keeps the cast to long long in range.
    const double percent = std::trunc(*ratio * 100);
    if (std::fabs(percent) > 1e15)
        return std::nullopt;
    return QString::number(static_cast<long long>(percent));
}

QString currentText(const QString& value)
{
    // A text that does not parse counts as 0 before formatting.
    return resultnum::formatMasked(QStringLiteral("0.00"), numtext::tryStrToFiniteFloat(value).value_or(0));
}

}  // namespace aicalmath
