#include "lwDateTimePicker.h"

#include <cmath>

#include "rtl/SysUtils.h"
#include "vcl/Application.h"

namespace {

const QDate FirstDay(100, 1, 1);
const QDate LastDay(9999, 12, 31);

} // namespace

TlwfCommonCalendar::TlwfCommonCalendar(TComponent* AOwner)
    : QDateEdit(nullptr), TControl(AOwner, this) {
    setDateRange(FirstDay, LastDay);
    setKeyboardTracking(false);
    SetDateFormat(dfShort);
    SetDateMode(dmComboBox);
    connect(this, &QDateEdit::dateChanged, this, &TlwfCommonCalendar::ShownDateChanged);
    SetDateTime(Now());
}

void TlwfCommonCalendar::SetDateTime(TDateTime value) {
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    const QDate day = DateTimeToQDate(value);
    if (!day.isValid() || day < FirstDay || day > LastDay)
        throw EConvertError(
            QStringLiteral("Date %1 is outside the range 0100-01-01 to 9999-12-31")
                .arg(day.isValid() ? QStringLiteral("%1-%2-%3")
                                         .arg(day.year())
                                         .arg(day.month(), 2, 10, QLatin1Char('0'))
                                         .arg(day.day(), 2, 10, QLatin1Char('0'))
                                   : QStringLiteral("of day number %1").arg(value, 0, 'f', 0)));
    FDateTime = value;
    FSetting = true;
    setDate(day);
    FSetting = false;
}

TDateTime TlwfCommonCalendar::GetDate() const {
    return DateOf(FDateTime);
}

void TlwfCommonCalendar::SetDate(TDateTime value) {
    SetDateTime(ComposeDateTime(DateOf(value), TimeOf(FDateTime)));
}

TDateTime TlwfCommonCalendar::Time() const {
    return TimeOf(FDateTime);
}

void TlwfCommonCalendar::SetTime(TDateTime value) {
    SetDateTime(ComposeDateTime(DateOf(FDateTime), TimeOf(value)));
}

void TlwfCommonCalendar::SetDateFormat(TDTDateFormat value) {
    FDateFormat = value;
    setDisplayFormat(value == dfLong ? QStringLiteral("yyyy'年'M'月'd'日'")
                                     : QStringLiteral("yyyy-MM-dd"));
}

void TlwfCommonCalendar::SetDateMode(TDTDateMode value) {
    FDateMode = value;
    setCalendarPopup(value == dmComboBox);
}

void TlwfCommonCalendar::Change() {
    if (OnChange)
        OnChange(this);
}

void TlwfCommonCalendar::ShownDateChanged(const QDate& date) {
    if (FSetting || !date.isValid())
        return;
    // Runs from Qt's signal; an exception goes to the application's handler
    // instead of through Qt.
    try {
        const TDateTime value = ComposeDateTime(QDateToDateTime(date), TimeOf(FDateTime));
        if (value == FDateTime)
            return;
        FDateTime = value;
        Change();
    } catch (...) {
        HandleCurrentException();
    }
}
