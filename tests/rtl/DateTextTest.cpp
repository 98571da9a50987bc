// DateTimeToStr writes dates and times by hand: it must give the texts of
// Qt's date and time of the same value (DateTimeToQDate, DateTimeToQTime)
// for every third day of the years 1 to 9999 and beyond, with and without
// a time.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "rtl/DateUtils.h"

namespace {

QString QtText(TDateTime v) {
    QString text = DateTimeToQDate(v).toString(u"yyyy-MM-dd");
    const QTime time = DateTimeToQTime(v);
    if (time.msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + time.toString(u"HH:mm:ss");
    return text;
}

} // namespace

TEST(DateText, DateTimeToStrAgreesWithQtsDatesAndTimes) {
    for (qint64 day = -694000; day <= 2960000; day += 3) {
        const double v = static_cast<double>(day);
        ASSERT_EQ(DateTimeToStr(v), QtText(v)) << day;
        if (day % 9973 == 1)
            for (double t : {0.75, 3661.4 / 86400, 0.0005 / 86400, 86399.9 / 86400}) {
                ASSERT_EQ(DateTimeToStr(v + t), QtText(v + t)) << day << " + " << t;
                ASSERT_EQ(DateTimeToStr(v - t), QtText(v - t)) << day << " - " << t;
            }
    }
}
