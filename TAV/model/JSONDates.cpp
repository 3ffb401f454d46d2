/*
 * Converts stored dates to and from a ReferenceDate. decodeDate chooses the reader by the file's
 * date form, while iso8601String and parseIso8601 write and read the text form. Both go through a
 * count of days since 1 January 1970, worked out in integers without a time zone database or
 * locale. Whole seconds within the years 0000 to 9999 survive a round trip; fractions are dropped
 * on writing.
 */
#include "TAV/model/JSONDates.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

/// Days since 1 January 1970 of a day in the proleptic Gregorian calendar.
constexpr qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // The year is counted from March, which puts the leap day at its end. 1 March 2000 gives era 5
    // with yoe and doy 0, so 5 * 146097 - 719468 = 11017.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first: January of year 0
    // becomes y = -1, era -1, yoe 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Yields the days before each month counted from March: 0, 31, 61 and so on.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    qint64 year, month, day;
};

// The inverse of daysFromCivil, with the same 400-year eras and March-based years.
CivilDate civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
    // 146096 - 100 + 4 - 1 = 145999 and so year 399, not 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The month must be 1 to 12, as it indexes the table; parseIso8601 tests that first.
int daysInMonth(qint64 year, qint64 month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kReferenceUnixOffset = qint64(referenceDateUnixOffset);
// The years an ISO-8601 text with four year digits can name.
constexpr double kEarliestIsoDate = double(daysFromCivil(0, 1, 1) * kSecondsPerDay - kReferenceUnixOffset);
constexpr double kLatestIsoDate
    = double(daysFromCivil(9999, 12, 31) * kSecondsPerDay + 86399 - kReferenceUnixOffset);

} // namespace

std::optional<ReferenceDate> decodeDate(const QJsonValue& value, JSONDateForm dateForm)
{
    if (dateForm == JSONDateForm::iso8601)
        return value.isString() ? parseIso8601(value.toString()) : std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

QString iso8601String(ReferenceDate date)
{
    // Must precede the clamp, which lets NaN through to an integer cast with no defined result.
    // Infinities also become 1 January 2001 rather than a limit.
    if (!std::isfinite(date))
        date = 0;
    // Clamping before the cast keeps the value in integer range and the year at four digits. A
    // date of -0.5 floors to -1, written 2000-12-31T23:59:59Z.
    const qint64 whole = qint64(std::floor(std::clamp(date, kEarliestIsoDate, kLatestIsoDate)));
    const qint64 unix = whole + kReferenceUnixOffset;
    // Floor division, so that times before 1970 fall on the day they belong to.
    qint64 days = unix / kSecondsPerDay;
    qint64 secondOfDay = unix % kSecondsPerDay;
    // The remainder takes the dividend's sign: unix -1 gives day 0, second -1, corrected to day
    // -1, second 86399.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const CivilDate d = civilFromDays(days);
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(secondOfDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(secondOfDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondOfDay % 60, 2, 10, QLatin1Char('0'));
}

std::optional<ReferenceDate> parseIso8601(QStringView text)
{
    // QDateTime's ISO reader also takes fractions, bare dates and missing zones; stored
    // dates have exactly one form.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    // Accepts digits only, so no sign or space gets through. It relies on the size check above for
    // its indexes.
    auto number = [&](qsizetype at, qsizetype digits) -> std::optional<qint64> {
        qint64 n = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    auto at = [&](qsizetype i, char16_t c) { return text[i].unicode() == c; };
    if (!at(4, u'-') || !at(7, u'-') || !at(10, u'T') || !at(13, u':') || !at(16, u':'))
        return std::nullopt;
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;
    // Hour 24 and a leap second of 60 are refused.
    if (*hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    qint64 offset = 0;
    if (text.size() == 20) {
        if (!at(19, u'Z'))
            return std::nullopt;
    } else {
        const bool plus = at(19, u'+');
        if ((!plus && !at(19, u'-')) || !at(22, u':'))
            return std::nullopt;
        const auto offsetHours = number(20, 2), offsetMinutes = number(23, 2);
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offset = (*offsetHours * 3600 + *offsetMinutes * 60) * (plus ? 1 : -1);
    }

    // A zone ahead of UTC shows a later clock time, so its offset is subtracted:
    // 2001-01-01T02:00:00+02:00 gives 0.
    const qint64 unix = daysFromCivil(*year, *month, *day) * kSecondsPerDay + *hour * 3600 + *minute * 60
        + *second - offset;
    return double(unix - kReferenceUnixOffset);
}

} // namespace tav
