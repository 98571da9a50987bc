#pragma once
// TDateTime and its routines: the class library's date-time value, built on
// Qt's QDate/QTime/QDateTime for all calendar arithmetic.
//
// A TDateTime is a double: the whole part counts days since 1899-12-30 (day
// 0), the fraction is the time of day (0.5 = noon). Days before 1899-12-30
// are negative; as in the class library the fraction of a negative value is
// still the time of day taken as a positive amount, so -1.25 is 1899-12-29
// 06:00. Truncating towards zero (Trunc, DateOf) therefore always gives the
// day. Times are kept to the millisecond.
//
// ISO text: "yyyy-mm-dd" for a day, "yyyy-mm-ddThh:nn:ss" for a moment.
// ISOToDate reads both, also with a space instead of "T", with fractional
// seconds ("...:ss.zzz") and with "/" as date separator; anything else raises
// EConvertError naming the text.
//
// The calendar core below works on day numbers (the whole days of a
// TDateTime, counted from day 0) and on byte texts, so that the readers and
// writers of whole tables (the rowset XML, the cell checks, find) share one
// calendar and never go through QString or QDate per value.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <string_view>

using TDateTime = double;

// --- the calendar core -------------------------------------------------------

// Day 0 (1899-12-30) as DaysFromCivil counts days (from 1970-01-01).
inline constexpr qint64 DayZeroFromCivil = -25569;
// The day numbers of 0001-01-01 and 9999-12-31, the range of EncodeDate.
inline constexpr qint64 FirstEncodedDay = -693593;
inline constexpr qint64 LastEncodedDay = 2958465;
inline constexpr qint64 MSecsPerDay = 86400000;

// Whether Month and Day name a day of Year in the proleptic Gregorian
// calendar (every year, 0 included: 0 is a leap year).
bool IsCivilDate(qint64 Year, int Month, int Day);
// The day number of a civil date (not checked), and back.
qint64 CivilToDay(qint64 Year, unsigned Month, unsigned Day);
void DayToCivil(qint64 DayNumber, qint64& Year, unsigned& Month, unsigned& Day);

// A value as its day number and its time of day in milliseconds, rounded to
// the millisecond half away from zero; a time that rounds up to midnight
// belongs to the next day. A value that is not finite or lies beyond about
// 270000 years of day 0 raises EConvertError.
void SplitDateTime(TDateTime Value, qint64& Day, qint64& MSec);
// A day number and a time of day in milliseconds (0 to MSecsPerDay - 1) as
// a TDateTime, negative days encoded as TDateTime encodes them.
TDateTime JoinDateTime(qint64 Day, qint64 MSec);

// "yyyy-mm-dd": exactly four, two and two digits naming a valid day of the
// years 0000 to 9999; its day number.
bool ParseISODay(std::string_view Text, qint64& Day);
// "hh:mm", "hh:mm:ss" or "hh:mm:ss.f" with any number of fraction digits
// (ADO writes up to nine), hours 00 to 23: the time of day in milliseconds,
// rounded half away from zero. 23:59:59.9995 and later give MSecsPerDay,
// the next midnight.
bool ParseISOTime(std::string_view Text, qint64& MSec);
// A day, or a day, 'T' or ' ' and a time. A time that rounds up to midnight
// carries into the next day; false when that day is past 9999-12-31.
bool ParseISODateTime(std::string_view Text, TDateTime& Result);

// Writes "yyyy-mm-dd" of a day number (a year outside 0 to 9999 as printf's
// "%04d" writes it) and answers the end of the text: 16 bytes at most.
char* WriteISODay(qint64 Day, char* Out);
// Writes "hh:mm:ss" of a time of day in milliseconds (0 to MSecsPerDay - 1),
// with ".fff" when Millis is true and the milliseconds are not zero, and
// answers the end of the text: 12 bytes at most.
char* WriteISOTime(qint64 MSec, char* Out, bool Millis);

// --- TDateTime ---------------------------------------------------------------

// Day 0 of TDateTime (1899-12-30).
QDate DateTimeBaseDate();

// Days and time of day. Invalid parts raise EConvertError.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec = 0);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec = 0);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
// Joins a day (its whole part) and a time of day (its fraction) the way
// negative values are encoded.
TDateTime ComposeDateTime(TDateTime ADate, TDateTime ATime);

// Today at midnight, and the current local date and time.
TDateTime Date();
TDateTime Now();

// The day of a value (time removed) and its time of day (day removed).
TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);
// Adds whole days, keeping the time of day.
TDateTime IncDay(TDateTime Value, int NumberOfDays = 1);
// The whole days between two moments, never negative; a part day is dropped.
int DaysBetween(TDateTime ANow, TDateTime AThen);

// ISO-8601 text.
QString DateToISO(TDateTime Value);     // "yyyy-mm-dd"
QString DateTimeToISO(TDateTime Value); // "yyyy-mm-ddThh:nn:ss"
TDateTime ISOToDate(const QString& Text);
bool TryISOToDate(const QString& Text, TDateTime& Result);

// The proleptic Gregorian calendar in whole days from 1970-01-01 (negative
// before it), by integer arithmetic alone: exact for every year.
qint64 DaysFromCivil(qint64 Year, unsigned Month, unsigned Day);
void CivilFromDays(qint64 Days, qint64& Year, unsigned& Month, unsigned& Day);

// The value as text the way the platform shows dates: "yyyy-mm-dd", plus
// " hh:nn:ss" when the time of day is not midnight.
QString DateTimeToStr(TDateTime Value);
// The same text written into Out (19 chars at most), for years 1 to 9999:
// its length, or -1 for another year (DateTimeToStr covers it). Invalid
// values raise as DateTimeToStr does.
int DateTimeToChars(TDateTime Value, char* Out);

// Qt conversions. A QDate gives midnight of that day; an invalid QDate or
// QDateTime raises EConvertError. QDateTime values are local times.
QDate DateTimeToQDate(TDateTime Value);
QTime DateTimeToQTime(TDateTime Value);
QDateTime DateTimeToQDateTime(TDateTime Value);
TDateTime QDateToDateTime(const QDate& Value);
TDateTime QDateTimeToDateTime(const QDateTime& Value);
