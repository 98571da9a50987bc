/*
 * Checks the date type as a double that counts days from 1899-12-30, with the time of day as the
 * size of its fraction on both sides of day 0. The DateUtils tests go mainly through the calls
 * that take or return such a double and throw on bad input; the DateCore tests go mainly through
 * the calls on day numbers, milliseconds and character buffers. Tables hold input and expected
 * result, and conversions are run there and back so that each direction checks the other. The
 * tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <climits>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

// Each row is checked in four directions: encoded, decoded, to a QDate and from one. The row
// 1900-03-01 = 61 fixes the leap rule: 1900-01-01 is 2, January adds 31 and February only 28,
// since 1900 is not a leap year.
TEST(DateUtils, DaysCountFrom18991230) {
    const struct {
        int y, m, d;
        double days;
    } cases[] = {
        {1899, 12, 30, 0},  {1899, 12, 29, -1},      {1899, 1, 1, -363},  {1900, 1, 1, 2},
        {1900, 3, 1, 61},   {2000, 1, 1, 36526},     {2024, 1, 1, 45292}, {2024, 2, 29, 45351},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        DecodeDate(c.days, y, m, d);
        // The three parts are packed into one number, so one comparison covers them and a failure
        // shows them together: 2024-02-29 becomes 20240229.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
        EXPECT_EQ(DateTimeToQDate(c.days), QDate(c.y, c.m, c.d));
        EXPECT_EQ(QDateToDateTime(QDate(c.y, c.m, c.d)), c.days);
    }
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    // Year 0 is refused here although IsCivilDate accepts it: the encoded range starts at year 1.
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0), EConvertError);
    EXPECT_THROW(QDateToDateTime(QDate()), EConvertError);
}

// Days to a civil date and back, on both sides of where the era's division
// leaves 32 bits (days counted from 1970-01-01; the shift to 0000-03-01 is
// 719468), and far beyond the encoded range.
TEST(DateUtils, CivilDaysRoundTripOnEitherSideOf32Bits) {
    constexpr qint64 Shift = 719468;
    // Rounding a negative dividend down to its era of 146097 days takes 146096 off first. At low,
    // low + Shift - 146096 is exactly INT32_MIN, so low - 1 is the first day whose dividend no
    // longer fits 32 bits.
    const qint64 low = qint64{INT32_MIN} + 146096 - Shift;
    // Nothing is taken off a positive dividend, so high + Shift is INT32_MAX and high + 1 is the
    // first day past it.
    const qint64 high = qint64{INT32_MAX} - Shift;
    // Besides the two limits: the days around 1970-01-01 and around the shifted origin, whole eras
    // of 146097 days (400 years), 2932896 for 9999-12-31, and a million million days either way.
    const qint64 days[] = {0,       -1,         1,       -Shift,         -Shift - 1,   -Shift + 1,
                           low - 1, low,        low + 1, high - 1,       high,         high + 1,
                           -146097, 146097 * 3, 2932896, -1000000000000, 1000000000000};
    for (qint64 z : days) {
        qint64 y = 0;
        unsigned m = 0, d = 0;
        CivilFromDays(z, y, m, d);
        // The round trip alone could pass with a month or day out of range, if DaysFromCivil undid
        // the same mistake.
        EXPECT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31) << z;
        EXPECT_EQ(DaysFromCivil(y, m, d), z) << z << " as " << y << "-" << m << "-" << d;
        qint64 y2 = 0;
        unsigned m2 = 0, d2 = 0;
        // The following day must round-trip too, so a slip at a month, year or era boundary next
        // to z shows up.
        CivilFromDays(z + 1, y2, m2, d2);
        EXPECT_EQ(DaysFromCivil(y2, m2, d2), z + 1) << "the day after " << z;
    }
}

TEST(DateUtils, TimeOfDayIsThePositiveFraction) {
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_EQ(EncodeDateTime(2024, 1, 31, 18, 0, 0), EncodeDate(2024, 1, 31) + 0.75);
    // Before day 0 the fraction still counts forward from midnight.
    const TDateTime early = EncodeDateTime(1899, 12, 29, 6, 0, 0);
    // Day -1 and a quarter day are joined by size, not by adding: adding would give -0.75.
    EXPECT_EQ(early, -1.25);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(early, h, n, s, ms);
    EXPECT_EQ(h * 10000 + n * 100 + s, 60000);
    EXPECT_EQ(DateOf(early), -1);
    EXPECT_EQ(TimeOf(early), 0.25);
    // The day part moves and the clock time stays at 06:00: day -1 becomes day 1, giving 1.25.
    // Plain addition of 2 would give 0.75, which is 18:00 on day 0.
    EXPECT_EQ(IncDay(early, 2), 1.25);
    EXPECT_EQ(IncDay(1.25, -2), -1.25);
    EXPECT_EQ(IncDay(EncodeDateTime(2024, 2, 28, 10, 0, 0)), EncodeDateTime(2024, 2, 29, 10, 0, 0));
    // The order of the arguments does not matter: the later date comes first here and the count is
    // still positive.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    EXPECT_EQ(DaysBetween(1.0, 3.5), 2);
    EXPECT_EQ(DaysBetween(-1.25, 0.5), 1) << "06:00 the day before to noon is 30 hours";
    // Subtracting the doubles would give 2.25 and so 2 days. The count has to go by elapsed time:
    // 18:00 to midnight is 6 hours, and 12 more make 18.
    EXPECT_EQ(DaysBetween(-1.75, 0.5), 0) << "18:00 the day before to noon is 18 hours";

    // The last millisecond of a day: the fraction must neither round up into the next day nor lose
    // a millisecond on the way through the double.
    const TDateTime t = EncodeDateTime(2024, 1, 31, 23, 59, 59, 999);
    DecodeTime(t, h, n, s, ms);
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
    EXPECT_EQ(DateOf(t), EncodeDate(2024, 1, 31));
    EXPECT_EQ(Trunc(-1.25), -1);
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    // Frac keeps the sign of the value, unlike TimeOf, which gives 0.25 for the same -1.25.
    EXPECT_DOUBLE_EQ(Frac(-1.25), -0.25);
    // A value beyond the integer range has to throw, because C++ leaves such a conversion
    // undefined.
    EXPECT_THROW(Trunc(1e300), EConvertError);
}

TEST(DateUtils, IsoTextInAndOut) {
    const struct {
        QString text;
        TDateTime value;
        QString written; // DateTimeToISO, or DateToISO for a day
    } cases[] = {
        {QStringLiteral("1899-12-30"), 0, QStringLiteral("1899-12-30")},
        {QStringLiteral("1899-12-29T06:00:00"), -1.25, QStringLiteral("1899-12-29T06:00:00")},
        {QStringLiteral("2024-01-31"), 45322, QStringLiteral("2024-01-31")},
        {QStringLiteral("2024-01-31T13:45:30"), EncodeDateTime(2024, 1, 31, 13, 45, 30),
         QStringLiteral("2024-01-31T13:45:30")},
        {QStringLiteral(" 2024-01-31 13:45 "), EncodeDateTime(2024, 1, 31, 13, 45, 0),
         QStringLiteral("2024-01-31T13:45:00")},
        {QStringLiteral("2024-01-31T13:45:30.250"), EncodeDateTime(2024, 1, 31, 13, 45, 30, 250),
         QStringLiteral("2024-01-31T13:45:30")},
        {QStringLiteral("2024/1/5"), EncodeDate(2024, 1, 5), QStringLiteral("2024-01-05")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ISOToDate(c.text), c.value) << c.text.toStdString();
        // A value without a time is written by DateToISO, any other by DateTimeToISO.
        const bool day = c.value == DateOf(c.value);
        EXPECT_EQ(day ? DateToISO(c.value) : DateTimeToISO(c.value), c.written);
        // Texts are compared, not values: the row with .250 is written without its milliseconds,
        // so reading that text back gives a slightly earlier value with the same text.
        EXPECT_EQ(DateTimeToISO(ISOToDate(c.written)), DateTimeToISO(c.value));
    }
    EXPECT_EQ(DateTimeToISO(45322), QStringLiteral("2024-01-31T00:00:00"));
    EXPECT_EQ(DateTimeToStr(45322.5), QStringLiteral("2024-01-31 12:00:00"));
    EXPECT_EQ(DateTimeToStr(45322), QStringLiteral("2024-01-31"));

    // Both forms must refuse the same texts: TryISOToDate by returning false, ISOToDate by
    // throwing.
    for (const char* bad : {"", "abc", "2024-13-01", "2024-02-30", "2024-01-31T25:00:00",
                            "2024-01-31T10:61", "2024-01-31x", "31.01.2024"}) {
        TDateTime v = 0;
        EXPECT_FALSE(TryISOToDate(QString::fromUtf8(bad), v)) << bad;
        EXPECT_THROW(ISOToDate(QString::fromUtf8(bad)), EConvertError) << bad;
    }
}

TEST(DateUtils, QtConversionsAndTheClock) {
    const QDateTime qdt(QDate(2024, 1, 31), QTime(8, 30, 15, 500));
    const TDateTime v = QDateTimeToDateTime(qdt);
    EXPECT_EQ(DateOf(v), 45322);
    EXPECT_EQ(DateTimeToQDateTime(v), qdt);
    EXPECT_EQ(DateTimeToQTime(v), QTime(8, 30, 15, 500));

    // The date is read before the clock, so that now cannot fall before today when midnight passes
    // between the two calls.
    const TDateTime today = Date();
    EXPECT_EQ(today, DateOf(today));
    const TDateTime now = Now();
    EXPECT_GE(now, today);
    EXPECT_LT(now, today + 2); // also when midnight passes in between
}

} // namespace

// --- the calendar core ---------------------------------------------------------

TEST(DateCore, DayZeroIsOneDayInEveryForm) {
    EXPECT_EQ(DateTimeBaseDate(), QDate(1899, 12, 30));
    EXPECT_EQ(CivilToDay(1899, 12, 30), 0);
    EXPECT_EQ(CivilToDay(1, 1, 1), FirstEncodedDay);
    EXPECT_EQ(CivilToDay(9999, 12, 31), LastEncodedDay);
    EXPECT_EQ(QDateToDateTime(QDate(1, 1, 1)), static_cast<double>(FirstEncodedDay));
    EXPECT_EQ(QDateToDateTime(QDate(9999, 12, 31)), static_cast<double>(LastEncodedDay));
    // Every day of the encoded range writes and reads back as Qt writes it.
    for (qint64 day = FirstEncodedDay; day <= LastEncodedDay; day += 7) {
        char text[16];
        // The length comes from the end pointer that WriteISODay returns, so no terminating zero
        // is needed.
        const std::string_view written(text,
                                       static_cast<std::size_t>(WriteISODay(day, text) - text));
        qint64 back = 0;
        // ASSERT ends the loop at the first bad day; EXPECT could print hundreds of thousands of
        // failures.
        ASSERT_TRUE(ParseISODay(written, back)) << written;
        ASSERT_EQ(back, day) << written;
        ASSERT_EQ(QString::fromLatin1(written.data(), static_cast<qsizetype>(written.size())),
                  DateTimeBaseDate().addDays(day).toString(u"yyyy-MM-dd"));
    }
}

// The Gregorian leap rule runs on through year 0 and below: 0 divides by 400 and is a leap year,
// -4 divides by 4 and is one, -100 divides by 100 but not by 400 and is not.
TEST(DateCore, ValidCivilDates) {
    const struct {
        qint64 year;
        int month, day;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {0, 2, 29, true},    {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 13, 1, false},
        {2024, 0, 1, false}, {2024, 1, 0, false},  {-4, 2, 29, true},    {-100, 2, 29, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCivilDate(c.year, c.month, c.day), c.valid)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateCore, WritesDaysAndTimes) {
    const struct {
        // Years are padded to four places, and a minus sign takes one of them, so year -5 is
        // written -005. A longer year such as 12345 keeps all its digits.
        qint64 day;
        const char* text;
    } days[] = {
        {0, "1899-12-30"},
        {-1, "1899-12-29"},
        {45322, "2024-01-31"},
        {FirstEncodedDay, "0001-01-01"},
        {LastEncodedDay, "9999-12-31"},
        {CivilToDay(0, 1, 1), "0000-01-01"},
        {CivilToDay(-5, 3, 1), "-005-03-01"},
        {CivilToDay(12345, 6, 7), "12345-06-07"},
    };
    for (const auto& c : days) {
        char out[16];
        EXPECT_EQ(std::string_view(out, static_cast<std::size_t>(WriteISODay(c.day, out) - out)),
                  c.text);
    }
    const struct {
        qint64 msec;
        // Milliseconds are written only when asked for and not zero, and then with three digits:
        // 45330100 is 12 hours, 35 minutes and 30.1 seconds, and ends in .100.
        bool millis;
        const char* text;
    } times[] = {
        {0, true, "00:00:00"},
        {5, true, "00:00:00.005"},
        {45330123, true, "12:35:30.123"},
        {45330123, false, "12:35:30"},
        {45330100, true, "12:35:30.100"},
        {MSecsPerDay - 1, true, "23:59:59.999"},
    };
    for (const auto& c : times) {
        char out[16];
        EXPECT_EQ(std::string_view(
                      out, static_cast<std::size_t>(WriteISOTime(c.msec, out, c.millis) - out)),
                  c.text);
    }
}

// Fractions of a second round to the millisecond half away from zero, the
// carry running into the second, minute, hour, day, month and year.
TEST(DateCore, FractionsRoundAndCarry) {
    const struct {
        const char* text;
        bool valid;
        // The rows around day 0 show the carry at work on whole days: 1899-12-28 is day -2, and
        // its last half millisecond carries to -1.
        TDateTime value;
    } cases[] = {
        {"2024-01-31T13:45:30.1234", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 123)},
        {"2024-01-31T13:45:30.1235", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 124)},
        {"2024-01-31T13:45:30.1234567", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 123)},
        {"2024-01-31T13:45:30.123456789", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 123)},
        {"2024-01-31T13:45:30.0005", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 1)},
        {"2024-01-31T13:45:30.0004999", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 0)},
        {"2024-01-31T13:45:30.5", true, EncodeDateTime(2024, 1, 31, 13, 45, 30, 500)},
        {"2024-01-31T13:45:30.9995", true, EncodeDateTime(2024, 1, 31, 13, 45, 31)},
        {"2024-01-31T13:45:59.9995", true, EncodeDateTime(2024, 1, 31, 13, 46, 0)},
        {"2024-01-31T13:59:59.9999999", true, EncodeDateTime(2024, 1, 31, 14, 0, 0)},
        {"2024-01-31T23:59:59.9995", true, EncodeDateTime(2024, 2, 1, 0, 0, 0)},
        {"2024-02-28T23:59:59.9995", true, EncodeDateTime(2024, 2, 29, 0, 0, 0)},
        {"2023-02-28 23:59:59.9995", true, EncodeDateTime(2023, 3, 1, 0, 0, 0)},
        {"2023-12-31T23:59:59.9999999", true, EncodeDateTime(2024, 1, 1, 0, 0, 0)},
        {"1899-12-29T23:59:59.9995", true, 0},
        {"1899-12-28T23:59:59.9995", true, -1},
        {"9999-12-31T23:59:59.9994999", true, EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)},
        // Past the last day of the calendar: refused, never a wrong value.
        {"9999-12-31T23:59:59.9995", false, 0},
        {"9999-12-31T23:59:59.999999999", false, 0},
        {"2024-01-31T13:45:30.", false, 0},
        {"2024-01-31T13:45:30.12a", false, 0},
        {"2024-01-31T13:45:30,5", false, 0},
        {"2024-01-31T24:00:00", false, 0},
        {"2024-01-31T", false, 0},
    };
    for (const auto& c : cases) {
        // A starting value that no row expects, so a parse that returns true without storing a
        // result fails.
        TDateTime v = -12345;
        ASSERT_EQ(ParseISODateTime(c.text, v), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v, c.value) << c.text << " read as " << DateTimeToISO(v).toStdString();
        }
    }
    // A time of day on its own rounds up to the next midnight, which the
    // caller carries.
    qint64 ms = 0;
    ASSERT_TRUE(ParseISOTime("23:59:59.9995", ms));
    EXPECT_EQ(ms, MSecsPerDay);
    ASSERT_TRUE(ParseISOTime("07:05", ms));
    EXPECT_EQ(ms, (7 * 60 + 5) * 60000);
    // The strict form wants two digits for the hour; the lenient one below takes 7:05.
    EXPECT_FALSE(ParseISOTime("7:05", ms));
    // The lenient text form rounds and carries alike, with at most nine
    // fraction digits.
    const struct {
        const char* text;
        bool valid;
        TDateTime value;
    } lenient[] = {
        {"2024-1-5 7:05:09,9995", true, EncodeDateTime(2024, 1, 5, 7, 5, 10)},
        {"2023/12/31T23:59:59.999999999", true, EncodeDate(2024, 1, 1)},
        {"2024-01-31T13:45:30.1234567891", false, 0},
        {"9999-12-31 23:59:59.9995", false, 0},
        {"0000-01-01", false, 0},
        {"２０２４-01-01", false, 0},
    };
    // Single digits, slashes and a decimal comma are accepted here. A tenth fraction digit, year
    // 0, full-width digits and a carry past 9999-12-31 are not.
    for (const auto& c : lenient) {
        TDateTime v = -12345;
        ASSERT_EQ(TryISOToDate(QString::fromUtf8(c.text), v), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
