/*
 * Converts between the toolkit's day-count double and Qt's date and time types, and turns values
 * into text and back using the system locale's formats after the helpers have adjusted them. Every
 * conversion from a value goes through decode, and each caller returns an invalid or empty result
 * when decode fails. fromDateTime is the reverse path: strToDateTime reads text with the same
 * locale formats and then calls it. formatDateTime walks its format once from left to right,
 * taking a run of field letters at a time, and carries an afterHour flag between runs to decide
 * whether an m run is minutes or month.
 */
#include "toolkitdate.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace toolkitdate {

namespace {

constexpr qint64 kMsPerDay = 86400000;
// 0001-01-01 and 9999-12-31: the range of dates the toolkit's value can name.
constexpr double kMinValue = -693593.0;
// Exclusive upper bound, checked in decode together with the year test at the end of decode.
constexpr double kMaxValue = 2958466.0;

// Day 0 of the value: 1.0 is 1899-12-31 and -1.0 is 1899-12-29.
QDate epoch()
{
    return QDate(1899, 12, 30);
}

// Newer locale data puts narrow or non-breaking spaces before AM/PM; texts that end up in files
// should read back with a plain keyboard blank.
QString plainBlanks(QString format)
{
    format.replace(QChar(0x202F), QLatin1Char(' '));
    format.replace(QChar(0x00A0), QLatin1Char(' '));
    return format;
}

QString longDateFormat()
{
    return plainBlanks(QLocale::system().dateFormat(QLocale::LongFormat));
}

// The first character of a format that is no field letter: what '/' and ':' stand for.
QChar separatorOf(const QString& format, QChar fallback)
{
    // Skips field letters, quote marks and blanks, so "dd.MM.yyyy" gives '.'. The fallback is used
    // when the format has no other character.
    for (const QChar c : format)
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
            return c;
    return fallback;
}

// letter must be lower case, because each character is lowered before it is compared. The cap
// splits long runs: "ddddddd" with maximum 6 returns 6, and the seventh d then starts a run of 1.
int runLength(const QString& format, int i, QChar letter, int maximum)
{
    int n = 0;
    while (i + n < format.size() && n < maximum && format[i + n].toLower() == letter)
        ++n;
    return n;
}

// Pads only up to width and never cuts: padded(7, 2) is "07" and padded(2026, 2) is "2026".
QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// True when an am/pm specifier follows position i (outside quoted text).
bool twelveHourClockFrom(const QString& format, int i)
{
    // Null while outside quoted text; otherwise it holds the opening quote character until the
    // matching one closes the quote.
    QChar quote;
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        const QStringView rest = QStringView(format).mid(i);
        // Checks each unquoted position, so "hh:nn AM/PM" finds the specifier after the hour run.
        if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
            rest.startsWith(u"ampm", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

double fromDateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    // Signed count: 1899-12-29 gives -1.
    const double days = static_cast<double>(epoch().daysTo(date));
    const double fraction =
        time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) / static_cast<double>(kMsPerDay) : 0.0;
    // Before the epoch the fraction is subtracted, so 1899-12-29 at 06:00 gives -1 - 0.25 = -1.25,
    // which matches the value convention.
    return days >= 0 ? days + fraction : days - fraction;
}

double fromQDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return fromDateTime(dateTime.date(), dateTime.time());
}

double now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

bool decode(double value, QDate& date, QTime& time)
{
    // Rejects NaN, infinities and out-of-range values before anything is cast to qint64.
    if (!std::isfinite(value) || value < kMinValue || value >= kMaxValue)
        return false;
    double whole = 0;
    // modf keeps the sign in both parts and fabs then makes the time of day positive: -1.25 gives
    // whole -1 and fraction 0.25.
    const double fraction = std::fabs(std::modf(value, &whole));
    auto days = static_cast<qint64>(whole);
    // Rounds to the millisecond, so a fraction a hair below 1 becomes 86400000 and the carry below
    // applies.
    auto ms = static_cast<qint64>(std::llround(fraction * static_cast<double>(kMsPerDay)));
    if (ms >= kMsPerDay) {
        // A value a hair below the next midnight is that midnight.
        ms -= kMsPerDay;
        days += value < 0 ? -1 : 1;
    }
    date = epoch().addDays(days);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    // The day count alone can still name a date outside years 1..9999, so the year is checked as
    // well.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

QDate toQDate(double value)
{
    QDate d;
    QTime t;
    return decode(value, d, t) ? d : QDate();
}

QTime toQTime(double value)
{
    QDate d;
    QTime t;
    return decode(value, d, t) ? t : QTime();
}

QDateTime toQDateTime(double value)
{
    QDate d;
    QTime t;
    if (!decode(value, d, t))
        return {};
    return QDateTime(d, t);
}

QString shortDateFormat()
{
    QString format = plainBlanks(QLocale::system().dateFormat(QLocale::ShortFormat));
    // The lookarounds widen only a run of exactly two: "dd/MM/yy" becomes "dd/MM/yyyy", and "yyyy"
    // is left as it is. Being static, it is compiled once.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

QString longTimeFormat()
{
    QString format = plainBlanks(QLocale::system().timeFormat(QLocale::LongFormat));
    // Removes each run of t together with the blanks before it: "h:mm:ss AP t" becomes "h:mm:ss
    // AP".
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    format.remove(zone);
    return format.trimmed();
}

QString shortTimeFormat()
{
    QString format = plainBlanks(QLocale::system().timeFormat(QLocale::ShortFormat));
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    format.remove(zone);
    return format.trimmed();
}

QString dateToStr(double value)
{
    QDate d;
    QTime t;
    if (!decode(value, d, t))
        return {};
    return QLocale::system().toString(d, shortDateFormat());
}

QString timeToStr(double value)
{
    QDate d;
    QTime t;
    if (!decode(value, d, t))
        return {};
    return QLocale::system().toString(t, longTimeFormat());
}

QString dateTimeToStr(double value)
{
    QDate d;
    QTime t;
    if (!decode(value, d, t))
        return {};
    const QLocale locale = QLocale::system();
    QString text = locale.toString(d, shortDateFormat());
    // At midnight exactly only the date is written, so a whole-day value gives the same text as
    // dateToStr.
    if (t != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(t, longTimeFormat());
    return text;
}

std::optional<double> strToDateTime(const QString& text)
{
    // simplified collapses runs of whitespace into single blanks, so the first blank separates the
    // date from the time.
    const QString trimmed = text.simplified();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale = QLocale::system();
    const auto readTime = [&](const QString& part) -> QTime {
        // The long format, with seconds, is tried first, then the short one.
        for (const QString& format : {longTimeFormat(), shortTimeFormat()}) {
            const QTime t = locale.toTime(part, format);
            if (t.isValid())
                return t;
        }
        return {};
    };

    const int blank = trimmed.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? trimmed : trimmed.left(blank);
    const QDate date = locale.toDate(datePart, shortDateFormat());
    if (date.isValid()) {
        if (blank < 0)
            return fromDateTime(date);
        const QTime time = readTime(trimmed.mid(blank + 1));
        if (!time.isValid())
            return std::nullopt;
        return fromDateTime(date, time);
    }
    // Text that does not begin with a date is read whole as a time on day 0: 06:00 gives 0.25.
    const QTime time = readTime(trimmed);
    if (!time.isValid())
        return std::nullopt;
    return fromDateTime(epoch(), time);
}

QString formatDateTime(const QString& format, double value)
{
    QDate date;
    QTime time;
    if (!decode(value, date, time))
        return {};
    const QLocale locale = QLocale::system();
    QString out;
    bool afterHour = false;
    int i = 0;
    // Each branch advances i by at least one character, so the loop ends.
    while (i < format.size()) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // An unclosed quote copies the rest of the format, and i then passes the end.
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lower == QLatin1Char('d')) {
            const int n = runLength(format, i, QLatin1Char('d'), 6);
            // Runs of d: 1 is the day, 2 the zero-padded day, 3 and 4 the short and long weekday
            // name, 5 the short date, 6 the long date.
            switch (n) {
            case 1:
                out += QString::number(date.day());
                break;
            case 2:
                out += padded(date.day(), 2);
                break;
            case 3:
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
                break;
            case 4:
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
                break;
            case 5:
                out += locale.toString(date, shortDateFormat());
                break;
            default:
                out += locale.toString(date, longDateFormat());
                break;
            }
            i += n;
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            const int n = runLength(format, i, QLatin1Char('m'), 4);
            // The separator branches leave afterHour as it is, so in "hh:mm" the m run is minutes,
            // while in "mm/dd" it is the month. Three or four m are always the month name.
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            else if (n <= 2)
                out += n == 1 ? QString::number(date.month()) : padded(date.month(), 2);
            else
                out += locale.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += n;
            afterHour = false;
        } else if (lower == QLatin1Char('y')) {
            const int n = runLength(format, i, QLatin1Char('y'), 4);
            // One or two y give the year modulo 100, so 2026 becomes "26".
            out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            i += n;
            afterHour = false;
        } else if (lower == QLatin1Char('h')) {
            const int n = runLength(format, i, QLatin1Char('h'), 2);
            int hour = time.hour();
            // Searches the rest of the format after this run: hour 15 becomes 3, and hour 0
            // becomes 12.
            if (twelveHourClockFrom(format, i + n)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : padded(hour, 2);
            i += n;
            afterHour = true;
        } else if (lower == QLatin1Char('n') || lower == QLatin1Char('s')) {
            // n stands for minutes, so no reliance on afterHour is needed.
            const int n = runLength(format, i, lower, 2);
            const int v = lower == QLatin1Char('n') ? time.minute() : time.second();
            out += n == 1 ? QString::number(v) : padded(v, 2);
            i += n;
            afterHour = false;
        } else if (lower == QLatin1Char('z')) {
            const int n = runLength(format, i, QLatin1Char('z'), 3);
            out += n == 1 ? QString::number(time.msec()) : padded(time.msec(), 3);
            i += n;
            afterHour = false;
        } else if (lower == QLatin1Char('t')) {
            const int n = runLength(format, i, QLatin1Char('t'), 2);
            out += locale.toString(time, n == 1 ? shortTimeFormat() : longTimeFormat());
            i += n;
            afterHour = false;
        } else if (lower == QLatin1Char('c')) {
            out += locale.toString(date, shortDateFormat());
            if (time != QTime(0, 0))
                out += QLatin1Char(' ') + locale.toString(time, longTimeFormat());
            ++i;
            afterHour = false;
        } else if (lower == QLatin1Char('a')) {
            const QStringView rest = QStringView(format).mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                // Copies the letters as written in the format: "AM/PM" at 15:00 gives "PM", and
                // "am/pm" gives "pm".
                out += pm ? rest.mid(3, 2).toString() : rest.left(2).toString();
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += pm ? rest.mid(2, 1).toString() : rest.left(1).toString();
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? locale.pmText() : locale.amText();
                i += 4;
            } else {
                // An a that starts none of the three specifiers is copied as it is.
                out += c;
                ++i;
            }
            afterHour = false;
        } else if (c == QLatin1Char('/')) {
            // '/' and ':' take the locale's own separators, found from the adjusted formats.
            out += separatorOf(shortDateFormat(), QLatin1Char('/'));
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += separatorOf(longTimeFormat(), QLatin1Char(':'));
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString clockText(double value)
{
    // Uses nn for minutes, so the result does not depend on the m run after h, and lower-case
    // am/pm for the fixed suffix.
    return formatDateTime(QStringLiteral("mmmm d, yyyy h:nn:ss am/pm"), value);
}

}  // namespace toolkitdate
