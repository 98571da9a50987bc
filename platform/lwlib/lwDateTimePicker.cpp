/*
 * Lets the user type a date part by part and holds back the change notice until typing settles.
 * Keys enter at keyPressEvent; TypeDigit and TypeSeparator collect digits in FTypedPart and
 * FTypedDigits, and ShowTyped displays them. CommitTyped turns them into a date with setDate,
 * whose dateChanged signal brings ShownDateChanged to update FDateTime. A typed change then waits
 * under FChangePending for the timer, Enter or loss of focus before AnnounceChange raises
 * OnChange; changes by arrow keys, wheel or calendar are announced at once. Half-typed text is no
 * valid date, so it must be committed or discarded before QDateEdit handles an event.
 */
#include "lwDateTimePicker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/PendingEdits.h"

namespace {

const QDate FirstDay(100, 1, 1);
const QDate LastDay(9999, 12, 31);

// The parts in the order the field shows them (both formats).
QDateTimeEdit::Section NextPart(QDateTimeEdit::Section part) {
    switch (part) {
    case QDateTimeEdit::YearSection:
        return QDateTimeEdit::MonthSection;
    case QDateTimeEdit::MonthSection:
        return QDateTimeEdit::DaySection;
    default:
        return QDateTimeEdit::NoSection;
    }
}

bool IsPart(QDateTimeEdit::Section part) {
    return part == QDateTimeEdit::YearSection || part == QDateTimeEdit::MonthSection ||
           part == QDateTimeEdit::DaySection;
}

// Whether `digits` can still become a value of `part`.
bool CanHold(QDateTimeEdit::Section part, const QString& digits) {
    // A year is checked for length alone, since CommitTyped tests its range. A lone "0" passes
    // because "05" may follow, while "00" can become neither a month nor a day.
    const int value = digits.toInt();
    switch (part) {
    case QDateTimeEdit::YearSection:
        return digits.size() <= 4;
    case QDateTimeEdit::MonthSection:
        return digits.size() <= 2 && value <= 12 && digits != QLatin1String("00");
    default:
        return digits.size() <= 2 && value <= 31 && digits != QLatin1String("00");
    }
}

// Whether no further digit can follow `digits` in `part`.
bool IsComplete(QDateTimeEdit::Section part, const QString& digits) {
    // A month "2" is complete, as 20 exceeds 12, but "1" waits for a possible 10 to 12. Likewise a
    // day "4" is complete and "3" waits for 30 or 31.
    const int value = digits.toInt();
    switch (part) {
    case QDateTimeEdit::YearSection:
        return digits.size() == 4;
    case QDateTimeEdit::MonthSection:
        return digits.size() == 2 || value * 10 > 12;
    default:
        return digits.size() == 2 || value * 10 > 31;
    }
}

bool IsSeparator(const QString& text) {
    static const QString separators = QStringLiteral("-/. 年月");
    return text.size() == 1 && separators.contains(text.at(0));
}

} // namespace

// The dateChanged connection is made after range, format and mode are set, so that setting them up
// does not reach ShownDateChanged. The final SetDateTime gives FDateTime and FAnnounced the same
// value, so the starting date counts as announced.
TlwfCommonCalendar::TlwfCommonCalendar(TComponent* AOwner)
    : QDateEdit(nullptr), TControl(AOwner, this) {
    FPauseTimer = new QTimer(this);
    FPauseTimer->setSingleShot(true);
    FPauseTimer->setInterval(TypingPauseMs);
    connect(FPauseTimer, &QTimer::timeout, this, [this] {
        try {
            TypingPaused();
        } catch (...) {
            HandleCurrentException();
        }
    });
    setDateRange(FirstDay, LastDay);
    // Without keyboard tracking Qt does not report a new date for each intermediate text in the
    // field.
    setKeyboardTracking(false);
    SetDateFormat(dfShort);
    SetDateMode(dmComboBox);
    // A wheel over the picker must not focus it (see wheelEvent).
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QDateEdit::dateChanged, this, &TlwfCommonCalendar::ShownDateChanged);
    lineEdit()->installEventFilter(this);
    SetDateTime(Now());
}

TlwfCommonCalendar::~TlwfCommonCalendar() {
    // The registered callback holds a plain pointer to this picker, so it must go before the
    // object does.
    RemovePendingEdit(this);
}

void TlwfCommonCalendar::SetDateTime(TDateTime value) {
    // Both checks come before any state is touched: a refused value leaves the date, the typed
    // digits and a waiting change as they were.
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
    FTypedPart = NoSection;
    FTypedDigits.clear();
    FJustAdvanced = false;
    // The value from code replaces a typed one still waiting.
    FPauseTimer->stop();
    FChangePending = false;
    RemovePendingEdit(this);
    FDateTime = value;
    // Marking the value as announced keeps a value set from code from raising OnChange later.
    FAnnounced = value;
    // While FSetting is on, ShownDateChanged ignores the signal from setDate, so FDateTime stays
    // exactly the value given and is not rebuilt from the day.
    FSetting = true;
    setDate(day);
    FSetting = false;
    ShowValue();
}

TDateTime TlwfCommonCalendar::GetDate() const {
    return DateOf(FDateTime);
}

void TlwfCommonCalendar::SetDate(TDateTime value) {
    // The time of day survives: 2024-03-05 14:30 set to 2024-04-01 becomes 2024-04-01 14:30. Going
    // through SetDateTime applies its range check and drops typed input as well.
    SetDateTime(ComposeDateTime(DateOf(value), TimeOf(FDateTime)));
}

TDateTime TlwfCommonCalendar::Time() const {
    return TimeOf(FDateTime);
}

void TlwfCommonCalendar::SetTime(TDateTime value) {
    SetDateTime(ComposeDateTime(DateOf(FDateTime), TimeOf(value)));
}

void TlwfCommonCalendar::SetDateFormat(TDTDateFormat value) {
    // Typed digits go first, because their text was laid out in the old format.
    DiscardTyped();
    FDateFormat = value;
    // The long format does not pad month and day (2024年3月5日), the short one does (2024-03-05).
    // ShowTyped builds the same layouts by hand and must change together with these.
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
        FDateTime = ComposeDateTime(QDateToDateTime(date), TimeOf(FDateTime));
        // FApplyingTyped tells a date typed by part from one chosen otherwise. Typing year, month
        // and day can change the date three times, so each change restarts the timer instead of
        // raising OnChange.
        if (!FApplyingTyped) {
            AnnounceChange();
            return;
        }
        FChangePending = true;
        FPauseTimer->start();
        TrackPending();
    } catch (...) {
        HandleCurrentException();
    }
}

void TlwfCommonCalendar::AnnounceChange() {
    // The waiting state is cleared before OnChange runs, so a handler that sets the date or asks
    // for a commit finds nothing left to announce.
    FPauseTimer->stop();
    FChangePending = false;
    TrackPending();
    // A day changed from 5 to 6 and back to 5 before the pause ends raises nothing.
    if (FDateTime == FAnnounced)
        return;
    // FAnnounced is updated before the call so that a nested announcement of the same value stops
    // at the comparison. Change comes last because its handler may destroy the picker.
    FAnnounced = FDateTime;
    Change();
}

void TlwfCommonCalendar::TypingPaused() {
    // If the timer fires while a part is half typed, the change stays pending and goes out with a
    // later announcement.
    if (FChangePending && FTypedPart == NoSection)
        AnnounceChange();
}

void TlwfCommonCalendar::CommitPending() {
    // CommitTyped calls setDate, whose signal can run code that destroys the picker; the guarded
    // pointer shows whether members may still be used. The event handlers below use the same
    // pattern.
    const QPointer<TlwfCommonCalendar> self(this);
    CommitTyped();
    if (self)
        AnnounceChange();
}

void TlwfCommonCalendar::TrackPending() {
    // The picker is registered as long as it has typed digits or an unannounced change. Code that
    // alters either must call this afterwards to keep the registration in step.
    if (FChangePending || FTypedPart != NoSection)
        AddPendingEdit(this, [this] { CommitPending(); });
    else
        RemovePendingEdit(this);
}

// --- typing into the parts -------------------------------------------------

void TlwfCommonCalendar::keyPressEvent(QKeyEvent* event) {
    // Every key restarts the pause a typed change waits for.
    if (FPauseTimer->isActive())
        FPauseTimer->start();
    // Shift does not count as a modifier here, since some keyboard layouts need it for digits.
    // Ctrl, Alt and Meta combinations go on to QDateEdit.
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = event->text();
    if (plain && text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
        TypeDigit(text.at(0));
        event->accept();
        return;
    }
    if (plain && IsSeparator(text)) {
        TypeSeparator();
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        // Only typed digits are taken back; the field's own deletion would
        // leave a part empty.
        if (!FTypedDigits.isEmpty()) {
            // Both keys remove the last typed digit. Taking back the only one ends the typing and
            // brings the part's stored value back.
            FTypedDigits.chop(1);
            if (FTypedDigits.isEmpty())
                DiscardTyped();
            else
                ShowTyped();
        }
        event->accept();
        return;
    }
    // Escape is consumed only while digits are being typed; otherwise it passes on to QDateEdit.
    // Parts already committed are not taken back.
    if (event->key() == Qt::Key_Escape && FTypedPart != NoSection) {
        DiscardTyped();
        event->accept();
        return;
    }
    FJustAdvanced = false;
    const QPointer<TlwfCommonCalendar> self(this);
    // Enter announces the change before QDateEdit sees the key, without waiting for the pause.
    // Other keys, such as the arrows, just apply the typed digits so that a step starts from them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        CommitPending();
    else
        CommitTyped();
    if (self)
        QDateEdit::keyPressEvent(event);
}

void TlwfCommonCalendar::focusOutEvent(QFocusEvent* event) {
    FJustAdvanced = false;
    const QPointer<TlwfCommonCalendar> self(this);
    // Leaving the field ends the wait, so OnChange is raised before the base class handles the
    // loss of focus.
    CommitPending();
    if (self)
        QDateEdit::focusOutEvent(event);
}

void TlwfCommonCalendar::mousePressEvent(QMouseEvent* event) {
    FJustAdvanced = false;
    const QPointer<TlwfCommonCalendar> self(this);
    CommitTyped();
    if (self)
        QDateEdit::mousePressEvent(event);
}

void TlwfCommonCalendar::wheelEvent(QWheelEvent* event) {
    // The ignored event goes on to the parent, so scrolling a form with the pointer over the
    // picker does not alter the date.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    FJustAdvanced = false;
    const QPointer<TlwfCommonCalendar> self(this);
    // With day 20 shown and "1" typed, the wheel steps from 1 and not from 20.
    CommitTyped();
    if (self)
        QDateEdit::wheelEvent(event);
}

void TlwfCommonCalendar::contextMenuEvent(QContextMenuEvent* event) {
    const QPointer<TlwfCommonCalendar> self(this);
    CommitTyped();
    if (self)
        QDateEdit::contextMenuEvent(event);
}

bool TlwfCommonCalendar::focusNextPrevChild(bool next) {
    FJustAdvanced = false;
    const QPointer<TlwfCommonCalendar> self(this);
    // Qt may use Tab to move between the parts as well as to leave the field, so the typed digits
    // are applied before either.
    CommitTyped();
    return self && QDateEdit::focusNextPrevChild(next);
}

// Clicks land on the field's line edit: a press first applies a typed part,
// a plain click then selects the part under it.
bool TlwfCommonCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit())
        return QDateEdit::eventFilter(watched, event);
    try {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            FJustAdvanced = false;
            CommitTyped();
            break;
        case QEvent::MouseButtonRelease: {
            QLineEdit* edit = lineEdit();
            // The line edit ends the click first (the cursor lands there).
            static_cast<QObject*>(edit)->event(event);
            // Text selected by dragging is kept; a click without a selection selects the whole
            // part.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                !edit->hasSelectedText() && IsPart(currentSection()))
                SelectPart(currentSection());
            // The line edit has already handled the release through the direct call, so passing it
            // on would process it twice.
            return true;
        }
        default:
            break;
        }
    } catch (...) {
        HandleCurrentException();
    }
    return QDateEdit::eventFilter(watched, event);
}

QDateTimeEdit::Section TlwfCommonCalendar::PartForTyping() const {
    // With all of 2024-03-05 selected, ten characters exceed the current part and typing starts at
    // the year. With just "03" selected it starts at the month.
    const QLineEdit* edit = lineEdit();
    // A selection wider than one part (the whole field): from the first part.
    if (edit->hasSelectedText() &&
        edit->selectedText().size() > sectionText(currentSection()).size())
        return YearSection;
    const Section part = currentSection();
    return IsPart(part) ? part : YearSection;
}

void TlwfCommonCalendar::SelectPart(Section part) {
    // Selecting a part also decides where the next digit goes, because PartForTyping reads the
    // current section.
    setCurrentSection(part);
    setSelectedSection(part);
}

void TlwfCommonCalendar::TypeDigit(QChar digit) {
    // The first digit fixes the part, which then stays the same until the digits are committed or
    // discarded.
    if (FTypedPart == NoSection) {
        FTypedPart = PartForTyping();
        FTypedDigits.clear();
        TrackPending();
    }
    FJustAdvanced = false;
    // Typing "1" then "3" into the month gives "13", which is refused, so the part restarts with
    // "3". That is complete, so March is committed and the day is selected.
    QString digits = FTypedDigits + digit;
    // A digit that cannot extend the part starts it anew.
    if (!CanHold(FTypedPart, digits))
        digits = QString(digit);
    if (!CanHold(FTypedPart, digits)) {
        QApplication::beep();
        return;
    }
    FTypedDigits = digits;
    if (!IsComplete(FTypedPart, digits)) {
        ShowTyped();
        return;
    }
    // The next part is worked out first because CommitTyped clears FTypedPart. After the day there
    // is none, so the day stays selected and another digit starts it anew.
    const Section next = NextPart(FTypedPart);
    const QPointer<TlwfCommonCalendar> self(this);
    CommitTyped();
    if (self && next != NoSection) {
        SelectPart(next);
        FJustAdvanced = true;
    }
}

void TlwfCommonCalendar::TypeSeparator() {
    // In "2024-03" the fourth digit has already moved the selection to the month; the "-" that
    // follows must not skip on to the day.
    if (FTypedPart == NoSection && FJustAdvanced) {
        // The part that was just completed has moved on already.
        FJustAdvanced = false;
        return;
    }
    // Typing "1" and a separator in the month commits January and goes on to the day, although "1"
    // alone was not complete.
    const Section from = FTypedPart != NoSection ? FTypedPart : currentSection();
    const QPointer<TlwfCommonCalendar> self(this);
    CommitTyped();
    FJustAdvanced = false;
    const Section next = NextPart(from);
    if (self && next != NoSection)
        SelectPart(next);
}

void TlwfCommonCalendar::CommitTyped() {
    if (FTypedPart == NoSection)
        return;
    // The typed state is copied and cleared before setDate, so a commit started from its signal
    // finds nothing to apply a second time.
    const Section part = FTypedPart;
    const QString digits = FTypedDigits;
    FTypedPart = NoSection;
    FTypedDigits.clear();

    const QDate shown = date();
    int year = shown.year();
    int month = shown.month();
    int day = shown.day();
    const int value = digits.toInt();
    switch (part) {
    case YearSection:
        // Up to two digits are taken as a short year: "24" gives 2024, "49" gives 2049 and "50"
        // gives 1950. Three or four digits are taken literally.
        year = digits.size() <= 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
        break;
    case MonthSection:
        month = value;
        break;
    default:
        day = value;
        break;
    }
    QDate typed;
    // The day is cut to the month's length: month 2 typed over 2024-01-31 gives 2024-02-29. A
    // month or day of 0, or a year below 100, leaves the date invalid, so the shown one is kept
    // with a beep.
    if (month >= 1 && month <= 12 && day >= 1 && year >= FirstDay.year() && year <= LastDay.year())
        typed = QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));

    const QPointer<TlwfCommonCalendar> self(this);
    if (!typed.isValid()) {
        QApplication::beep();
    } else if (typed != shown) {
        // Changes the value through dateChanged (ShownDateChanged); the
        // change waits for the typing to pause.
        FApplyingTyped = true;
        setDate(typed);
        FApplyingTyped = false;
    }
    if (!self)
        return;
    TrackPending();
    // The half-typed text must be replaced even when the date did not change or was refused.
    ShowValue();
    SelectPart(part);
}

void TlwfCommonCalendar::DiscardTyped() {
    if (FTypedPart == NoSection)
        return;
    const Section part = FTypedPart;
    FTypedPart = NoSection;
    FTypedDigits.clear();
    FJustAdvanced = false;
    // A change committed from an earlier part may still be waiting, in which case the picker stays
    // registered.
    TrackPending();
    ShowValue();
    SelectPart(part);
}

void TlwfCommonCalendar::ShowTyped() {
    const QDate shown = date();
    const bool longFormat = FDateFormat == dfLong;
    // The typed part shows its digits and the others come from the current date. In the short
    // format a month "1" appears as "01"; a year "20" appears as "0020" in both formats.
    auto partText = [&](Section part, int value, int width) {
        QString text = FTypedPart == part ? FTypedDigits : QString::number(value);
        return width > 0 ? text.rightJustified(width, u'0') : text;
    };
    const QString year = partText(YearSection, shown.year(), 4);
    const QString month = partText(MonthSection, shown.month(), longFormat ? 0 : 2);
    const QString day = partText(DaySection, shown.day(), longFormat ? 0 : 2);
    const QString first = longFormat ? QStringLiteral("年") : QStringLiteral("-");
    const QString second = longFormat ? QStringLiteral("月") : QStringLiteral("-");
    const QString text =
        year + first + month + second + day + (longFormat ? QStringLiteral("日") : QString());

    // Each separator is one character long, so in the short format the month starts at position 5
    // and the day at 8.
    qsizetype start = 0;
    qsizetype length = year.size();
    if (FTypedPart == MonthSection) {
        start = year.size() + 1;
        length = month.size();
    } else if (FTypedPart == DaySection) {
        start = year.size() + 1 + month.size() + 1;
        length = day.size();
    }
    // The field's own parser never sees the partial text: the typed part is
    // applied (CommitTyped) before anything else reads the field.
    QLineEdit* edit = lineEdit();
    // Without the blocker, setText would signal the partial text to QDateEdit, which would try to
    // read it as a date.
    const QSignalBlocker blocker(edit);
    edit->setText(text);
    edit->setSelection(static_cast<int>(start), static_cast<int>(length));
}

void TlwfCommonCalendar::ShowValue() {
    QLineEdit* edit = lineEdit();
    const QString text = textFromDateTime(dateTime());
    // Setting the text would clear the selection and move the cursor, so a field that is already
    // right is left alone.
    if (edit->text() == text)
        return;
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}
