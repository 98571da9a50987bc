/*
 * Converts between date-time values (a double counting days), civil dates, ISO text and Qt's date
 * types. The conversions meet in two whole numbers, the day counted from day 0 and the
 * milliseconds within it: SplitDateTime takes a value apart and JoinDateTime puts one together.
 * The readers share one parser, steered by a strict or a lenient grammar, and the writers fill a
 * caller's buffer without a closing NUL. Before day 0 the time of day still counts forward
 * although the value is negative, so spans and day steps work on the split numbers and not on the
 * doubles.
 */
#include "DateUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "SysUtils.h"

namespace {

// About 270000 years either side of day 0: far beyond any real date, small
// enough that day counts stay exact in a double and in QDate.
constexpr double MaxAbsDays = 1.0e8;

// A value split into its day (counted from day 0) and its time of day in
// milliseconds, rounded to the millisecond.
struct DayTime {
    qint64 Day;
    // From 0 to one less than a full day, also for days before day 0.
    qint64 MSec;
};

[[noreturn]] void InvalidValue(TDateTime value) {
    throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(value));
}

inline DayTime Split(TDateTime value) {
    DayTime dt{};
    SplitDateTime(value, dt.Day, dt.MSec);
    return dt;
}

TDateTime Join(qint64 day, qint64 msec) {
    return JoinDateTime(day, msec);
}

// Milliseconds on a single time line, for spans between two values.
qint64 TimeLine(TDateTime value) {
    // Before day 0 the doubles do not run in the order of time: -1.25 is 06:00 of day -1 and -1.75
    // is 18:00 of the same day. These milliseconds do.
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

// --- the calendar core -------------------------------------------------------

namespace {

// `count` digits of `v` from `at` as a number.
bool Digits(std::string_view v, std::size_t at, std::size_t count, int& out) {
    if (at + count > v.size())
        return false;
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = v[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    // Written only once every character has proved to be a digit.
    out = n;
    return true;
}

// One or two digits from `at` (the lenient text form): advances `at`.
bool OneOrTwoDigits(std::string_view v, std::size_t& at, int& out) {
    if (!Digits(v, at, 1, out))
        return false;
    int second = 0;
    // A second digit is taken whenever there is one: "123" gives 12 and leaves `at` on the "3",
    // where the caller's check of the next character refuses it.
    if (Digits(v, at + 1, 1, second)) {
        out = out * 10 + second;
        at += 2;
    } else {
        at += 1;
    }
    return true;
}

// The grammar shared by the strict form (the rowset XML: "yyyy-mm-dd",
// "hh:mm:ss" with any number of fraction digits) and the lenient one of
// TryISOToDate ('/' between the parts of the day, one-digit months, days and
// hours, ',' before at most nine fraction digits).
struct TIsoGrammar {
    bool Lenient;
};

bool ReadDay(std::string_view v, std::size_t& at, TIsoGrammar g, qint64& day, int& year) {
    int y = 0, m = 0, d = 0;
    // Each separator is checked by itself, so the lenient form also takes "2024/1-5".
    const auto separator = [&](std::size_t i) {
        return i < v.size() && (v[i] == '-' || (g.Lenient && v[i] == '/'));
    };
    // The year has four digits in both grammars and is read from the start of the text, whatever
    // `at` holds.
    if (!Digits(v, 0, 4, y) || !separator(4))
        return false;
    at = 5;
    if (g.Lenient) {
        if (!OneOrTwoDigits(v, at, m) || !separator(at))
            return false;
        ++at;
        if (!OneOrTwoDigits(v, at, d))
            return false;
    } else {
        if (!Digits(v, 5, 2, m) || !separator(7) || !Digits(v, 8, 2, d))
            return false;
        at = 10;
    }
    // CivilToDay does not check its arguments: it would turn 30 February into a day in March.
    if (!IsCivilDate(y, m, d))
        return false;
    year = y;
    day = CivilToDay(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    return true;
}

// The time from `at` to the end of `v`.
bool ReadTime(std::string_view v, std::size_t at, TIsoGrammar g, qint64& msec) {
    int h = 0, mi = 0, s = 0;
    if (g.Lenient) {
        if (!OneOrTwoDigits(v, at, h))
            return false;
    } else {
        if (!Digits(v, at, 2, h))
            return false;
        at += 2;
    }
    // Minutes need two digits in both grammars. The seconds may be missing, as in "12:30".
    if (at >= v.size() || v[at] != ':' || !Digits(v, at + 1, 2, mi))
        return false;
    at += 3;
    qint64 ms = 0;
    if (at < v.size()) {
        if (v[at] != ':' || !Digits(v, at + 1, 2, s))
            return false;
        at += 3;
        if (at < v.size()) {
            if (v[at] != '.' && !(g.Lenient && v[at] == ','))
                return false;
            const std::size_t first = ++at;
            if (at >= v.size())
                return false;
            // Three digits are kept, the fourth rounds half away from zero;
            // the rest cannot change the millisecond.
            for (; at < v.size(); ++at) {
                const char c = v[at];
                if (c < '0' || c > '9')
                    return false;
                // For "9995" the first three places give 999 and the fourth raises ms to 1000; the
                // sum at the end carries that into the seconds.
                const std::size_t place = at - first;
                if (place < 3)
                    ms = ms * 10 + (c - '0');
                else if (place == 3 && c >= '5')
                    ++ms;
            }
            const std::size_t count = at - first;
            if (g.Lenient && count > 9)
                return false;
            // A short fraction is filled up to milliseconds: "5" becomes 500.
            for (std::size_t place = count; place < 3; ++place)
                ms *= 10;
        }
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    // 23:59:59.9995 gives 86400000, a full day, so a caller must be ready to carry it as
    // ReadDateTime does.
    msec = ((h * 60LL + mi) * 60 + s) * 1000 + ms;
    return true;
}

bool ReadDateTime(std::string_view v, TIsoGrammar g, TDateTime& result) {
    std::size_t at = 0;
    qint64 day = 0;
    int year = 0;
    if (!ReadDay(v, at, g, day, year))
        return false;
    // The strict form takes the year 0000; the lenient one starts at 1.
    if (g.Lenient && year < 1)
        return false;
    qint64 msec = 0;
    if (at < v.size()) {
        if ((v[at] != 'T' && v[at] != ' ') || !ReadTime(v, at + 1, g, msec))
            return false;
        if (msec == MSecsPerDay) { // rounded up to the next midnight
            msec = 0;
            ++day;
        }
    }
    // Checked after the carry, because rounding up can push the last encoded day over the limit.
    if (day > LastEncodedDay)
        return false;
    result = JoinDateTime(day, msec);
    return true;
}

// `v` must be below 100. The answer points behind the two digits, so that calls can be chained.
char* TwoDigits(char* p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

// CivilFromDays, inlined where a whole table's dates are written.
inline void Civil(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    // Moves the origin to 1 March of the year 0. A year that begins in March has its leap day at
    // the end, so the month lengths follow one pattern, and every era of 400 years has 146097
    // days.
    z += 719468;
    // The era by a 32-bit division where the day fits one (every day of the
    // encoded range does): a 64-bit division is a library call on i386.
    constexpr qint64 Low = qint64{INT32_MIN} + 146096;
    // Division cuts toward zero, so a negative day is first lowered by 146096 to round down. Low
    // keeps that subtraction within 32 bits.
    const qint64 era =
        z >= Low && z <= INT32_MAX
            ? (z >= 0 ? static_cast<std::int32_t>(z) : static_cast<std::int32_t>(z - 146096)) /
                  146097
            : (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before the division by 365. For 1970-01-01 z is 719468 here,
    // which gives era 4, doe 135080, yoe 369, doy 306 and mp 10: day 1, month 1, and the year 369
    // + 1600 + 1, since January and February belong to the March year before.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<qint64>(yoe) + era * 400 + (m <= 2);
}

} // namespace

bool IsCivilDate(qint64 Year, int Month, int Day) {
    static constexpr int kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it serves as an index into kMonth.
    if (Month < 1 || Month > 12 || Day < 1)
        return false;
    // So February has 28 days in 1900 and 29 in 2000.
    const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Day <= kMonth[Month - 1] + (Month == 2 && leap ? 1 : 0);
}

qint64 CivilToDay(qint64 Year, unsigned Month, unsigned Day) {
    return DaysFromCivil(Year, Month, Day) - DayZeroFromCivil;
}

void DayToCivil(qint64 DayNumber, qint64& Year, unsigned& Month, unsigned& Day) {
    Civil(DayNumber + DayZeroFromCivil, Year, Month, Day);
}

void SplitDateTime(TDateTime Value, qint64& Day, qint64& MSec) {
    // NaN, infinities and huge values must stop here: casting a double that does not fit a qint64
    // is undefined.
    if (!std::isfinite(Value) || std::fabs(Value) > MaxAbsDays)
        InvalidValue(Value);
    const double whole = std::trunc(Value);
    Day = static_cast<qint64>(whole);
    // The fraction counts forward whatever the sign: -1.25 is day -1 at 21600000 ms, 06:00.
    const double fraction = std::fabs(Value - whole);
    MSec = fraction == 0 ? 0 : std::llround(fraction * MSecsPerDay);
    if (MSec >= MSecsPerDay) { // rounded up to the next midnight
        MSec -= MSecsPerDay;
        ++Day;
    }
}

TDateTime JoinDateTime(qint64 Day, qint64 MSec) {
    // MSec must be below a full day, as ComposeDateTime drops whole days from its time argument.
    return ComposeDateTime(static_cast<double>(Day), static_cast<double>(MSec) / MSecsPerDay);
}

bool ParseISODay(std::string_view Text, qint64& Day) {
    std::size_t at = 0;
    int year = 0;
    // Text after the day makes the answer false although Day is already written, so Day counts
    // only when the answer is true.
    return ReadDay(Text, at, TIsoGrammar{false}, Day, year) && at == Text.size();
}

bool ParseISOTime(std::string_view Text, qint64& MSec) {
    return ReadTime(Text, 0, TIsoGrammar{false}, MSec);
}

bool ParseISODateTime(std::string_view Text, TDateTime& Result) {
    return ReadDateTime(Text, TIsoGrammar{false}, Result);
}

char* WriteISODay(qint64 Day, char* Out) {
    qint64 y = 0;
    unsigned m = 0, d = 0;
    DayToCivil(Day, y, m, d);
    char* p = Out;
    if (y >= 0 && y <= 9999) {
        p = TwoDigits(TwoDigits(p, static_cast<unsigned>(y / 100)), static_cast<unsigned>(y % 100));
    } else {
        // At most 10 characters of the year are copied, which with "-mm-dd" bounds the output at
        // 16. Years 0 to 9999 take 10 in all.
        char year[24];
        const int n = std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(y));
        std::memcpy(p, year, static_cast<std::size_t>(std::min(n, 10)));
        p += std::min(n, 10);
    }
    *p++ = '-';
    p = TwoDigits(p, m);
    *p++ = '-';
    return TwoDigits(p, d);
}

// MSec must lie within one day. 45296789 is written as "12:34:56", or with Millis as
// "12:34:56.789", so Out needs 8 or 12 characters. Without Millis the rest is cut, not rounded, so
// 23:59:59.999 stays on its day.
char* WriteISOTime(qint64 MSec, char* Out, bool Millis) {
    const auto ms = static_cast<unsigned>(MSec % 1000);
    const auto seconds = static_cast<unsigned>(MSec / 1000);
    char* p = TwoDigits(Out, seconds / 3600);
    *p++ = ':';
    p = TwoDigits(p, seconds / 60 % 60);
    *p++ = ':';
    p = TwoDigits(p, seconds % 60);
    if (Millis && ms != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + ms / 100);
        p = TwoDigits(p, ms % 100);
    }
    return p;
}

// --- TDateTime ---------------------------------------------------------------

QDate DateTimeBaseDate() {
    return QDate(1970, 1, 1).addDays(DayZeroFromCivil);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
    // IsCivilDate sets no bounds on the year, so they are set here. Result is untouched on
    // failure.
    if (Year < 1 || Year > 9999 || !IsCivilDate(Year, Month, Day))
        return false;
    Result = static_cast<double>(
        CivilToDay(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)));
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
    // 06:00 is 21600000 ms, which gives 0.25.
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
    // Only the day of ADate and the time of ATime count. Before day 0 the time is subtracted, the
    // form SplitDateTime reads: day -1 with 0.25 gives -1.25.
    const double day = std::trunc(ADate);
    const double time = std::fabs(ATime - std::trunc(ATime));
    return day < 0 ? day - time : day + time;
}

TDateTime Date() {
    return QDateToDateTime(QDate::currentDate());
}

TDateTime Now() {
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime DateOf(TDateTime Value) {
    // A value that rounds up to midnight answers the next day here and 0 in TimeOf, so the two
    // agree.
    return static_cast<double>(Split(Value).Day);
}

TDateTime TimeOf(TDateTime Value) {
    return static_cast<double>(Split(Value).MSec) / MSecsPerDay;
}

TDateTime IncDay(TDateTime Value, int NumberOfDays) {
    // Adding to the double would shift the time when the step crosses day 0: -1.25 (06:00) plus 2
    // is 0.75 (18:00), while the split numbers give 1.25, again 06:00.
    const DayTime dt = Split(Value);
    return Join(dt.Day + NumberOfDays, dt.MSec);
}

int DaysBetween(TDateTime ANow, TDateTime AThen) {
    // Counts full 24-hour spans in either order. From -1.25 to 1.0 are 151200000 ms, 1.75 days, so
    // the answer is 1; the doubles lie 2.25 apart.
    const qint64 span = TimeLine(ANow) - TimeLine(AThen);
    return static_cast<int>((span < 0 ? -span : span) / MSecsPerDay);
}

QString DateToISO(TDateTime Value) {
    const DayTime dt = Split(Value);
    if (dt.Day < FirstEncodedDay || dt.Day > LastEncodedDay)
        return DateTimeToQDate(Value).toString(u"yyyy-MM-dd");
    char out[16];
    return QString::fromLatin1(out, WriteISODay(dt.Day, out) - out);
}

// The time is written even at midnight, as "T00:00:00", and milliseconds are cut off.
QString DateTimeToISO(TDateTime Value) {
    const DayTime dt = Split(Value);
    if (dt.Day < FirstEncodedDay || dt.Day > LastEncodedDay)
        return DateTimeToQDate(Value).toString(u"yyyy-MM-dd") + QLatin1Char('T') +
               DateTimeToQTime(Value).toString(u"HH:mm:ss");
    char out[32];
    char* p = WriteISODay(dt.Day, out);
    *p++ = 'T';
    p = WriteISOTime(dt.MSec, p, false);
    return QString::fromLatin1(out, p - out);
}

bool TryISOToDate(const QString& Text, TDateTime& Result) {
    const QString trimmed = Text.trimmed();
    // Longer texts are not dates of this form.
    if (trimmed.size() > 64)
        return false;
    // The string_view only points into these bytes, so they need a named variable that outlives
    // the call.
    const QByteArray bytes = trimmed.toLatin1();
    return ReadDateTime(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        TIsoGrammar{true}, Result);
}

TDateTime ISOToDate(const QString& Text) {
    TDateTime result = 0;
    if (!TryISOToDate(Text, result))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Text));
    return result;
}

// The inverse of Civil. 2000-02-29 counts as the last day of the March year 1999: era 4, yoe 399,
// doy 365, doe 146096, which gives day 11016 from 1970-01-01.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years: -1 gives era -1 and yoe 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void CivilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    Civil(z, y, m, d);
}

// Out needs room for 19 characters. Answers the length written, or -1 with nothing written when
// the day is outside the encoded range. The time is left out only at exactly midnight: half a
// second past it still writes " 00:00:00".
int DateTimeToChars(TDateTime Value, char* Out) {
    const DayTime dt = Split(Value);
    if (dt.Day < FirstEncodedDay || dt.Day > LastEncodedDay)
        return -1;
    char* p = WriteISODay(dt.Day, Out);
    if (dt.MSec != 0) {
        *p++ = ' ';
        p = WriteISOTime(dt.MSec, p, false);
    }
    return static_cast<int>(p - Out);
}

QString DateTimeToStr(TDateTime Value) {
    // The longest text of DateTimeToChars: 10 for the day, a blank and 8 for the time.
    char out[19];
    const int n = DateTimeToChars(Value, out);
    if (n >= 0)
        return QString::fromLatin1(out, n);
    QString text = DateTimeToQDate(Value).toString(u"yyyy-MM-dd");
    // Follows DateTimeToChars in leaving out the time at midnight.
    if (Split(Value).MSec != 0)
        text += QLatin1Char(' ') + DateTimeToQTime(Value).toString(u"HH:mm:ss");
    return text;
}

QDate DateTimeToQDate(TDateTime Value) {
    return DateTimeBaseDate().addDays(Split(Value).Day);
}

QTime DateTimeToQTime(TDateTime Value) {
    // Split keeps the milliseconds below a full day, so they always make a valid QTime.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(Split(Value).MSec));
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
    return QDateTime(DateTimeToQDate(Value), DateTimeToQTime(Value));
}

TDateTime QDateToDateTime(const QDate& Value) {
    if (!Value.isValid())
        throw EConvertError(QStringLiteral("Invalid date"));
    return static_cast<double>(DateTimeBaseDate().daysTo(Value));
}

TDateTime QDateTimeToDateTime(const QDateTime& Value) {
    if (!Value.isValid())
        throw EConvertError(QStringLiteral("Invalid date and time"));
    // A value carries no time zone, so the local date and time are what it stores; the conversion
    // must come before the date is taken, as it can move the day.
    const QDateTime local = Value.toLocalTime();
    return Join(DateTimeBaseDate().daysTo(local.date()), local.time().msecsSinceStartOfDay());
}
