/*
 * Converts dates, times and text to and from TDateTime, a double whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day. Before day 0 the fraction still runs forward
 * from midnight: -1.25 is 06:00 on 1899-12-29, so values there cannot simply be added or
 * subtracted. Split takes a value apart, rounding to the millisecond and refusing what is out of
 * range, and Join builds one from such parts; decoding, day arithmetic and formatting go through
 * Split.
 */
#include "DateUtils.h"

#include <QRegularExpression>
#include <cmath>

#include "SysUtils.h"

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// About 270000 years either side of day 0: far beyond any real date, small
// enough that day counts stay exact in a double and in QDate.
constexpr double MaxAbsDays = 1.0e8;

// A value split into its day (counted from day 0) and its time of day in
// milliseconds, rounded to the millisecond.
struct DayTime {
    qint64 Day;
    qint64 MSec;
};

[[noreturn]] void InvalidValue(TDateTime value) {
    throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(value));
}

inline DayTime Split(TDateTime value) {
    // Tested before the cast below, since turning NaN or a huge double into an integer is
    // undefined.
    if (!std::isfinite(value) || std::fabs(value) > MaxAbsDays)
        InvalidValue(value);
    const double whole = std::trunc(value);
    qint64 day = static_cast<qint64>(whole);
    const double fraction = std::fabs(value - whole);
    qint64 msec = fraction == 0 ? 0 : std::llround(fraction * MSecsPerDay);
    // The value 2.9999999999 rounds to 86400000 ms and becomes day 3 at 0 ms; -1.9999999999
    // becomes day 0 the same way.
    if (msec >= MSecsPerDay) { // rounded up to the next midnight
        msec -= MSecsPerDay;
        ++day;
    }
    return {day, msec};
}

// msec must be below one day, because ComposeDateTime drops whole days from the time.
TDateTime Join(qint64 day, qint64 msec) {
    return ComposeDateTime(static_cast<double>(day), static_cast<double>(msec) / MSecsPerDay);
}

// Milliseconds on a single time line, for spans between two values.
qint64 TimeLine(TDateTime value) {
    // Here -1.25 lies at -64800000 ms, so spans across day 0 come out right.
    const DayTime dt = Split(value);
    return dt.Day * MSecsPerDay + dt.MSec;
}

[[noreturn]] void InvalidDate() {
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

[[noreturn]] void InvalidTime() {
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
}

} // namespace

QDate DateTimeBaseDate() {
    return QDate(1899, 12, 30);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
    if (Year < 1 || Year > 9999)
        return false;
    const QDate d(Year, Month, Day);
    if (!d.isValid())
        return false;
    Result = static_cast<double>(DateTimeBaseDate().daysTo(d));
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime result = 0;
    if (!TryEncodeDate(Year, Month, Day, result))
        InvalidDate();
    return result;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
        MSec > 999)
        InvalidTime();
    const qint64 ms = ((Hour * 60LL + Min) * 60 + Sec) * 1000 + MSec;
    return static_cast<double>(ms) / MSecsPerDay;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
    return ComposeDateTime(EncodeDate(Year, Month, Day), EncodeTime(Hour, Min, Sec, MSec));
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    const QDate d = DateTimeBaseDate().addDays(Split(Value).Day);
    d.getDate(&Year, &Month, &Day);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    qint64 ms = Split(Value).MSec;
    MSec = static_cast<int>(ms % 1000);
    ms /= 1000;
    Sec = static_cast<int>(ms % 60);
    ms /= 60;
    Min = static_cast<int>(ms % 60);
    Hour = static_cast<int>(ms / 60);
}

TDateTime ComposeDateTime(TDateTime ADate, TDateTime ATime) {
    const double day = std::trunc(ADate);
    const double time = std::fabs(ATime - std::trunc(ATime));
    // Before day 0 the time is subtracted, which moves away from zero: day -1 with 0.25 gives
    // -1.25.
    return day < 0 ? day - time : day + time;
}

TDateTime Date() {
    return QDateToDateTime(QDate::currentDate());
}

TDateTime Now() {
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime DateOf(TDateTime Value) {
    return static_cast<double>(Split(Value).Day);
}

TDateTime TimeOf(TDateTime Value) {
    return static_cast<double>(Split(Value).MSec) / MSecsPerDay;
}

// Moves the day and keeps the time: -1.25 plus 2 days is 1.25, where adding to the double would
// give 0.75.
TDateTime IncDay(TDateTime Value, int NumberOfDays) {
    const DayTime dt = Split(Value);
    return Join(dt.Day + NumberOfDays, dt.MSec);
}

// Counts full 24-hour spans in either order, not midnights passed: 1.75 and 2.25 give 0.
int DaysBetween(TDateTime ANow, TDateTime AThen) {
    const qint64 span = TimeLine(ANow) - TimeLine(AThen);
    return static_cast<int>((span < 0 ? -span : span) / MSecsPerDay);
}

QString DateToISO(TDateTime Value) {
    return DateTimeToQDate(Value).toString(u"yyyy-MM-dd");
}

QString DateTimeToISO(TDateTime Value) {
    return DateTimeToQDate(Value).toString(u"yyyy-MM-dd") + QLatin1Char('T') +
           DateTimeToQTime(Value).toString(u"HH:mm:ss");
}

// Takes a date alone or with hours and minutes, then optional seconds and fraction; Result is set
// on success only.
bool TryISOToDate(const QString& Text, TDateTime& Result) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?$)"));
    const QRegularExpressionMatch m = re.match(Text.trimmed());
    if (!m.hasMatch())
        return false;
    TDateTime day = 0;
    if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), day))
        return false;
    if (m.captured(4).isEmpty()) {
        Result = day;
        return true;
    }
    const int hour = m.captured(4).toInt();
    const int min = m.captured(5).toInt();
    const int sec = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (hour > 23 || min > 59 || sec > 59)
        return false;
    qint64 ms = ((hour * 60LL + min) * 60 + sec) * 1000;
    if (!m.captured(7).isEmpty())
        ms += std::llround(QString(QLatin1String("0.") + m.captured(7)).toDouble() * 1000);
    // The rounded fraction may reach a full second: 23:59:59.9996 gives 86400000 ms, which the
    // division carries into the next day.
    Result = Join(static_cast<qint64>(day) + ms / MSecsPerDay, ms % MSecsPerDay);
    return true;
}

TDateTime ISOToDate(const QString& Text) {
    TDateTime result = 0;
    if (!TryISOToDate(Text, result))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Text));
    return result;
}

// Counts days from 1970-01-01. January and February belong to the year before, so the year starts
// in March and a leap day falls at its end. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306
// and doe 135080, and 584388 + 135080 - 719468 is 0.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years as well: -1 gives era -1 and yoe 399, which keeps yoe in
    // 0..399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March to July and August to December have 153 days each, so this finds where a month starts
    // without a table.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

namespace {

// CivilFromDays, inlined where a whole table's dates are written.
inline void Civil(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    // Undoes DaysFromCivil step by step: day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp
    // 10, which is January, and the year goes up by one to 1970.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<qint64>(yoe) + era * 400 + (m <= 2);
}

} // namespace

void CivilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    Civil(z, y, m, d);
}

// Out needs room for 19 characters; no terminating zero is written. Answers the length, 10 at
// midnight and 19 otherwise, or -1 for a year outside 1..9999, before anything is written.
int DateTimeToChars(TDateTime Value, char* Out) {
    const DayTime dt = Split(Value);
    // 1899-12-30 is day -25569 from 1970-01-01.
    qint64 y = 0;
    unsigned m = 0, d = 0;
    Civil(dt.Day - 25569, y, m, d);
    if (y < 1 || y > 9999)
        return -1;
    // Written by hand: the dates of a whole table are formatted this way.
    const auto two = [](unsigned v, char* at) {
        at[0] = static_cast<char>('0' + v / 10);
        at[1] = static_cast<char>('0' + v % 10);
    };
    two(static_cast<unsigned>(y / 100), Out);
    two(static_cast<unsigned>(y % 100), Out + 2);
    Out[4] = '-';
    two(m, Out + 5);
    Out[7] = '-';
    two(d, Out + 8);
    if (dt.MSec == 0)
        return 10;
    // Milliseconds are cut off here, so a time below one second is written as 00:00:00.
    const auto seconds = static_cast<unsigned>(dt.MSec / 1000);
    Out[10] = ' ';
    two(seconds / 3600, Out + 11);
    Out[13] = ':';
    two(seconds / 60 % 60, Out + 14);
    Out[16] = ':';
    two(seconds % 60, Out + 17);
    return 19;
}

QString DateTimeToStr(TDateTime Value) {
    char out[19];
    const int n = DateTimeToChars(Value, out);
    if (n >= 0)
        return QString::fromLatin1(out, n);
    QString text = DateTimeToQDate(Value).toString(u"yyyy-MM-dd");
    if (Split(Value).MSec != 0)
        text += QLatin1Char(' ') + DateTimeToQTime(Value).toString(u"HH:mm:ss");
    return text;
}

QDate DateTimeToQDate(TDateTime Value) {
    return DateTimeBaseDate().addDays(Split(Value).Day);
}

QTime DateTimeToQTime(TDateTime Value) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(Split(Value).MSec));
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
    return QDateTime(DateTimeToQDate(Value), DateTimeToQTime(Value));
}

TDateTime QDateToDateTime(const QDate& Value) {
    // daysTo answers 0 for an invalid date, which would pass as day 0.
    if (!Value.isValid())
        throw EConvertError(QStringLiteral("Invalid date"));
    return static_cast<double>(DateTimeBaseDate().daysTo(Value));
}

TDateTime QDateTimeToDateTime(const QDateTime& Value) {
    if (!Value.isValid())
        throw EConvertError(QStringLiteral("Invalid date and time"));
    // The result carries no time zone, so the value is first turned into local time.
    const QDateTime local = Value.toLocalTime();
    return Join(DateTimeBaseDate().daysTo(local.date()), local.time().msecsSinceStartOfDay());
}
