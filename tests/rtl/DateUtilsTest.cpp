/*
 * Checks the arithmetic of TDateTime, a double whose whole part counts days from 1899-12-30 and
 * whose fraction is the time of day. Tables of known dates run through the encoders, decoders, Qt
 * conversions and ISO texts in both directions, so one row ties several functions to the same
 * value. Values below zero get cases of their own, because there the fraction still runs forward
 * from midnight and plain addition or subtraction goes wrong.
 */
#include <gtest/gtest.h>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

// 1900-01-01 is day 2, and 1900-03-01 is 2 + 31 + 28 = 61, so the row also fixes that 1900 has no
// 29 February.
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
        // The three parts are folded into one number, such as 20240229, so a failure shows the
        // whole decoded date.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
        EXPECT_EQ(DateTimeToQDate(c.days), QDate(c.y, c.m, c.d));
        EXPECT_EQ(QDateToDateTime(QDate(c.y, c.m, c.d)), c.days);
    }
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0), EConvertError);
    EXPECT_THROW(QDateToDateTime(QDate()), EConvertError);
}

TEST(DateUtils, TimeOfDayIsThePositiveFraction) {
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_EQ(EncodeDateTime(2024, 1, 31, 18, 0, 0), EncodeDate(2024, 1, 31) + 0.75);
    // Before day 0 the fraction still counts forward from midnight.
    const TDateTime early = EncodeDateTime(1899, 12, 29, 6, 0, 0);
    // Day -1 with the fraction 0.25 is stored as -(1 + 0.25), so within a negative day a later
    // time is a smaller number.
    EXPECT_EQ(early, -1.25);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(early, h, n, s, ms);
    EXPECT_EQ(h * 10000 + n * 100 + s, 60000);
    EXPECT_EQ(DateOf(early), -1);
    EXPECT_EQ(TimeOf(early), 0.25);
    // Adding 2 to -1.25 directly would give 0.75, which is 18:00 on day 0; the day and the time
    // have to be moved separately to keep 06:00.
    EXPECT_EQ(IncDay(early, 2), 1.25);
    EXPECT_EQ(IncDay(1.25, -2), -1.25);
    EXPECT_EQ(IncDay(EncodeDateTime(2024, 2, 28, 10, 0, 0)), EncodeDateTime(2024, 2, 29, 10, 0, 0));
    // The later date comes first here, and the count is still positive.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    EXPECT_EQ(DaysBetween(1.0, 3.5), 2);
    EXPECT_EQ(DaysBetween(-1.25, 0.5), 1) << "06:00 the day before to noon is 30 hours";
    // Plain subtraction would give 2.25 and so 2 days; on the real time line only 0.75 of a day
    // passes.
    EXPECT_EQ(DaysBetween(-1.75, 0.5), 0) << "18:00 the day before to noon is 18 hours";

    // The last millisecond of a day must survive the double without rounding up into the next day.
    const TDateTime t = EncodeDateTime(2024, 1, 31, 23, 59, 59, 999);
    DecodeTime(t, h, n, s, ms);
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
    EXPECT_EQ(DateOf(t), EncodeDate(2024, 1, 31));
    EXPECT_EQ(Trunc(-1.25), -1);
    // Round takes halves to the even neighbour, while Trunc cuts towards zero and Frac keeps the
    // sign.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_DOUBLE_EQ(Frac(-1.25), -0.25);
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
        // A value equal to its own DateOf has no time of day and is written as a date alone.
        const bool day = c.value == DateOf(c.value);
        EXPECT_EQ(day ? DateToISO(c.value) : DateTimeToISO(c.value), c.written);
        // Texts are compared rather than values, because the written form drops milliseconds:
        // 13:45:30.250 comes back as 13:45:30.
        EXPECT_EQ(DateTimeToISO(ISOToDate(c.written)), DateTimeToISO(c.value));
    }
    EXPECT_EQ(DateTimeToISO(45322), QStringLiteral("2024-01-31T00:00:00"));
    EXPECT_EQ(DateTimeToStr(45322.5), QStringLiteral("2024-01-31 12:00:00"));
    EXPECT_EQ(DateTimeToStr(45322), QStringLiteral("2024-01-31"));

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

    // The date is read before the clock, so that now cannot fall before today.
    const TDateTime today = Date();
    EXPECT_EQ(today, DateOf(today));
    const TDateTime now = Now();
    EXPECT_GE(now, today);
    EXPECT_LT(now, today + 2); // also when midnight passes in between
}

} // namespace
