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

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

using TDateTime = double;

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
