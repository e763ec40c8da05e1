/*
 * Pure functions that edit a LogRecord's parameter list for the log setup. Slot 0 is kept as it
 * is, and point ids follow in slots 1 to ParametersInLog - 1. A dragged point travels as decimal
 * text (pointPayload, readPointPayload). judgeDrop decides whether a drop appends, replaces or is
 * refused. The append, replace, remove and move editors all rebuild the list through shownPoints
 * and store. checkFrequency and frequencyMessage validate a typed log frequency.
 */
#include "logconfigedit.h"

#include "numbertext.h"

#include <algorithm>
#include <limits>

namespace logcfg {

QByteArray pointPayload(std::uint16_t pointId)
{
    return QByteArray::number(pointId);
}

// Takes only 1 to 5 ASCII digits naming 1 to 65535: "00042" gives 42, while "0", "65536", "-1" and
// "+5" give nothing.
std::optional<std::uint16_t> readPointPayload(const QByteArray& payload)
{
    if (payload.isEmpty() || payload.size() > 5)
        return std::nullopt;
    for (char c : payload)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int id = payload.toInt();
    if (id < 1 || id > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return static_cast<std::uint16_t>(id);
}

int parameterCount(const LogRecord& record)
{
    // Clamped, so a stored count of 0 still reads slot 0 and a count beyond kParameters never
    // reads past the array.
    return std::clamp<int>(record.ParametersInLog, 1, logrecord::kParameters);
}

bool holdsPoint(const LogRecord& record, std::uint16_t pointId)
{
    // Slot 0 is checked too.
    const int n = parameterCount(record);
    for (int i = 0; i < n; ++i)
        if (record.Parameters[i] == pointId)
            return true;
    return false;
}

// Slot 0 and zero ids are skipped: with ParametersInLog 4 and slots {t, 12, 0, 7}, the result is
// {12, 7}.
std::vector<std::uint16_t> shownPoints(const LogRecord& record)
{
    std::vector<std::uint16_t> points;
    const int n = parameterCount(record);
    for (int i = 1; i < n; ++i)
        if (record.Parameters[i] != 0)
            points.push_back(record.Parameters[i]);
    return points;
}

namespace {

bool isPointRow(const LogRecord& record, int row)
{
    return row >= 1 && row <= pointCount(record);
}

// Writes the rows back behind the time stamp: a 0 the record held between its points is gone,
// none of its points is lost, and the slots no longer used are cleared.
void store(LogRecord& record, int logIndex, const std::vector<std::uint16_t>& points)
{
    // With before 4 and points {12, 7}, after is 3: slots 1 and 2 take 12 and 7, slot 3 is cleared
    // and ParametersInLog becomes 3. points must hold at most kParameters - 1 ids; the callers
    // check this before calling.
    const int before = parameterCount(record);
    const int after = static_cast<int>(points.size()) + 1;
    record.LOG_NUMBER = static_cast<std::uint8_t>(logIndex);
    for (int i = 1; i < after; ++i)
        record.Parameters[i] = points[static_cast<std::size_t>(i - 1)];
    for (int i = after; i < before; ++i)
        record.Parameters[i] = 0;
    record.ParametersInLog = static_cast<std::uint8_t>(after);
}

}  // namespace

DropVerdict judgeDrop(const LogRecord& record, std::optional<std::uint16_t> point, DropPlace place, int row)
{
    if (!point)
        return DropVerdict::RefuseNoPoint;
    if (place == DropPlace::OtherCell)
        return DropVerdict::RefuseCell;
    // Only a point cell of an existing point row replaces; a drop on an empty point cell appends
    // and so needs a free slot.
    const bool replace = place == DropPlace::PointCell && isPointRow(record, row);
    if (!replace && pointCount(record) >= logrecord::kParameters - 1)
        return DropVerdict::RefuseFull;
    if (holdsPoint(record, *point))
        return DropVerdict::RefuseDuplicate;
    return replace ? DropVerdict::Replace : DropVerdict::Append;
}

bool acceptsDragOver(DropVerdict verdict)
{
    // While dragging, a duplicate is shown as acceptable; the no-point, wrong-cell and full
    // refusals are not.
    return verdict == DropVerdict::Append || verdict == DropVerdict::Replace || verdict == DropVerdict::RefuseDuplicate;
}

void appendPoint(LogRecord& record, int logIndex, std::uint16_t pointId)
{
    std::vector<std::uint16_t> points = shownPoints(record);
    // A full list is left unchanged without any report.
    if (static_cast<int>(points.size()) >= logrecord::kParameters - 1)
        return;
    points.push_back(pointId);
    store(record, logIndex, points);
}

bool replacePoint(LogRecord& record, int logIndex, int row, std::uint16_t pointId)
{
    if (!isPointRow(record, row))
        return false;
    std::vector<std::uint16_t> points = shownPoints(record);
    points[static_cast<std::size_t>(row - 1)] = pointId;
    store(record, logIndex, points);
    return true;
}

bool removePoint(LogRecord& record, int logIndex, int row)
{
    if (!isPointRow(record, row))
        return false;
    std::vector<std::uint16_t> points = shownPoints(record);
    points.erase(points.begin() + (row - 1));
    store(record, logIndex, points);
    return true;
}

bool movePoint(LogRecord& record, int logIndex, int from, int to)
{
    // Both rows must name existing points; otherwise nothing changes.
    if (!isPointRow(record, from) || !isPointRow(record, to))
        return false;
    std::vector<std::uint16_t> points = shownPoints(record);
    const std::uint16_t moved = points[static_cast<std::size_t>(from - 1)];
    points.erase(points.begin() + (from - 1));
    // Removes the point, then inserts it at the target row: {a, b, c} moved from 1 to 3 becomes
    // {b, c, a}.
    points.insert(points.begin() + (to - 1), moved);
    store(record, logIndex, points);
    return true;
}

FrequencyCheck checkFrequency(const QString& text, std::optional<std::pair<int, int>> hourRange)
{
    FrequencyCheck check;
    const std::optional<std::int64_t> number = numtext::tryStrToInt64(text);
    // Text that is not an integer returns the check as it was default-constructed.
    if (!number)
        return check;
    const std::int64_t value = *number;
    // The hour range is tried first: with range (1, 24), -3 is OutOfRange, not Negative. Without a
    // range, -3 is Negative and 70000 is OutOfRange.
    if (hourRange && (value < hourRange->first || value > hourRange->second)) {
        check.verdict = FrequencyVerdict::OutOfRange;
    } else if (value < 0) {
        check.verdict = FrequencyVerdict::Negative;
    } else if (value > std::numeric_limits<std::uint16_t>::max()) {
        check.verdict = FrequencyVerdict::OutOfRange;
    } else {
        check.verdict = FrequencyVerdict::Ok;
        check.value = static_cast<std::uint16_t>(value);
    }
    return check;
}

// Ok gives an empty message; only a non-integer entry quotes the text typed.
QString frequencyMessage(const FrequencyCheck& check, const QString& text)
{
    switch (check.verdict) {
    case FrequencyVerdict::Ok:
        return {};
    case FrequencyVerdict::NotInteger:
        return QStringLiteral("'%1' is not a valid integer value").arg(text);
    case FrequencyVerdict::OutOfRange:
        return QStringLiteral("The value is out of range.");
    case FrequencyVerdict::Negative:
        return QStringLiteral("The value should be positive.");
    }
    return {};
}

}  // namespace logcfg
