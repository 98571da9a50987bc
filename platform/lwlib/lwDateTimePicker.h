#pragma once
// TlwfCommonCalendar and TlwfDateTimePicker: the maker's date picker, a
// QDateEdit with the class library's control properties (TControl).
//
// The picker holds a date-time value (DateTime) and shows its day. The user
// edits the day in the field or picks it from the drop-down calendar; the
// time of day of the value stays as it was. A new picker holds the current
// date and time.
//
// Editing in the field, as in a desktop date picker:
// - A click selects the part (year, month, day) under it; Tab moves to the
//   next part, the arrow keys and the wheel step the current part.
// - Digits replace the current part (with the whole field selected, the
//   year). The part shows what was typed, zero-padded, and takes effect in
//   the value when it is complete (four year digits, two month or day
//   digits, or a first digit no second one can follow), when the user leaves
//   it (another part, another control, a click, a key other than a digit) or
//   on Enter; never on every keystroke. A complete part moves on to the next
//   one; a separator ("-", "/", ".", blank, 年, 月) moves on as well, except
//   right after such a move. Backspace takes back the last typed digit,
//   Escape the whole typed part.
// - A typed date is announced once: OnChange waits until no part is half
//   typed and no key has come for TypingPauseMs (a single-shot timer that
//   every key restarts), or until Enter or the focus leaving the field, so
//   that typing "2024-03-15" raises one OnChange, not one per part. While it
//   waits the edit is registered as pending (vcl/PendingEdits.h): an action
//   that executes meanwhile announces it first. The arrow keys, the wheel,
//   the up-down buttons and the calendar raise OnChange at once (a typed
//   change still waiting comes with it). A value that ends as it was last
//   announced raises nothing.
// - A year typed with one or two digits lies in 1950-2049; a day beyond the
//   month's end becomes the month's last day (so does the day when a typed
//   month or year is shorter). A part that gives no date (month 0 or 13, day
//   0, a year before 100) is refused with a beep and the field shows the
//   value as it was. Nothing else is changed.
// - The wheel changes the date only while the picker has the focus; over an
//   unfocused picker it changes nothing and goes on to the parent. The wheel
//   never gives the picker the focus.
//
// Behaviour kept from the class library's date picker:
// - DateFormat dfShort shows "yyyy-mm-dd", the platform's short date;
//   dfLong shows "yyyy年m月d日".
// - DateMode dmComboBox gives the drop-down calendar, dmUpDown arrow buttons.
// - CalAlignment, Kind and ParseInput are kept as set (the field always edits
//   the day; the calendar opens under the field).
// - OnChange is raised when the user changes the day. Setting the value from
//   code (SetDateTime, SetDate, SetTime) raises nothing, as the class
//   library's picker reports only the user's changes.
// - Days run from 0100-01-01 to 9999-12-31; a value outside them raises
//   EConvertError and leaves the picker as it was.

#include <QDateEdit>

class QTimer;

#include "rtl/DateUtils.h"
#include "rtl/Method.h"
#include "vcl/Controls.h"

enum TDTCalAlignment { dtaLeft, dtaRight };
enum TDTDateFormat { dfShort, dfLong };
enum TDTDateMode { dmComboBox, dmUpDown };
enum TDateTimeKind { dtkDate, dtkTime };

class TlwfCommonCalendar : public QDateEdit, public TControl {
    Q_OBJECT
    Q_PROPERTY(int CalAlignment READ CalAlignmentValue WRITE SetCalAlignmentValue)
    Q_PROPERTY(double Date READ Date WRITE SetDate)
    Q_PROPERTY(double Time READ Time WRITE SetTime)
    Q_PROPERTY(int DateFormat READ DateFormatValue WRITE SetDateFormatValue)
    Q_PROPERTY(int DateMode READ DateModeValue WRITE SetDateModeValue)
    Q_PROPERTY(int Kind READ KindValue WRITE SetKindValue)
    Q_PROPERTY(bool ParseInput READ ParseInput WRITE SetParseInput)

public:
    explicit TlwfCommonCalendar(TComponent* AOwner);
    ~TlwfCommonCalendar() override;

    // How long typing must pause before a typed date is announced.
    static constexpr int TypingPauseMs = 500;
    // Whether a typed change waits to be announced.
    bool ChangePending() const { return FChangePending; }

    // The value: day and time of day.
    TDateTime DateTime() const { return FDateTime; }
    void SetDateTime(TDateTime value);
    // The day shown (whole days, no time of day).
    TDateTime GetDate() const;

    TDateTime Date() const { return GetDate(); }
    // Changes the day and keeps the time of day.
    void SetDate(TDateTime value);
    TDateTime Time() const;
    // Changes the time of day and keeps the day.
    void SetTime(TDateTime value);

    TDTCalAlignment CalAlignment() const { return FCalAlignment; }
    void SetCalAlignment(TDTCalAlignment value) { FCalAlignment = value; }
    TDTDateFormat DateFormat() const { return FDateFormat; }
    void SetDateFormat(TDTDateFormat value);
    TDTDateMode DateMode() const { return FDateMode; }
    void SetDateMode(TDTDateMode value);
    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind value) { FKind = value; }
    bool ParseInput() const { return FParseInput; }
    void SetParseInput(bool value) { FParseInput = value; }

    TNotifyEvent OnChange;

protected:
    virtual void Change();

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CalAlignmentValue() const { return FCalAlignment; }
    void SetCalAlignmentValue(int v) { SetCalAlignment(static_cast<TDTCalAlignment>(v)); }
    int DateFormatValue() const { return FDateFormat; }
    void SetDateFormatValue(int v) { SetDateFormat(static_cast<TDTDateFormat>(v)); }
    int DateModeValue() const { return FDateMode; }
    void SetDateModeValue(int v) { SetDateMode(static_cast<TDTDateMode>(v)); }
    int KindValue() const { return FKind; }
    void SetKindValue(int v) { SetKind(static_cast<TDateTimeKind>(v)); }

    void ShownDateChanged(const QDate& date);
    // Raises OnChange when the value differs from the one last announced.
    void AnnounceChange();
    // The typing pause has passed: announces a waiting change unless a part
    // is half typed.
    void TypingPaused();
    // Applies a typed part and announces a waiting change (Enter, leaving
    // the field, an action executing).
    void CommitPending();
    // Keeps the pending-edit registration in step with FChangePending and
    // the typed part.
    void TrackPending();

    // Typing into a part (see the header comment).
    void TypeDigit(QChar digit);
    void TypeSeparator();
    // Applies the typed part (a change raises OnChange once) and shows the
    // value; nothing when no part is being typed.
    void CommitTyped();
    // Drops the typed part and shows the value as it is.
    void DiscardTyped();
    // Shows the typed part in the field, selected.
    void ShowTyped();
    // Shows the value as Qt renders it, bypassing the field's own parsing.
    void ShowValue();
    // The part that typing starts in.
    Section PartForTyping() const;
    // Selects `part` and makes it the current one.
    void SelectPart(Section part);

    Section FTypedPart = NoSection;
    QString FTypedDigits;
    // The last typed part was complete and moved on to this one.
    bool FJustAdvanced = false;

    TDateTime FDateTime = 0;
    // The value as OnChange last announced it (or as code set it).
    TDateTime FAnnounced = 0;
    bool FSetting = false;
    // CommitTyped is applying a typed part: its change waits for the pause.
    bool FApplyingTyped = false;
    bool FChangePending = false;
    QTimer* FPauseTimer = nullptr;
    TDTCalAlignment FCalAlignment = dtaLeft;
    TDTDateFormat FDateFormat = dfShort;
    TDTDateMode FDateMode = dmComboBox;
    TDateTimeKind FKind = dtkDate;
    bool FParseInput = false;
};

class TlwfDateTimePicker : public TlwfCommonCalendar {
    Q_OBJECT

public:
    explicit TlwfDateTimePicker(TComponent* AOwner) : TlwfCommonCalendar(AOwner) {}
};
