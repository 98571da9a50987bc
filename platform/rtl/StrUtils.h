#pragma once
// The class library's text routines (its SysUtils text and number
// conversions) on QString. SysUtils.h includes this header.
//
// - UpperCase/LowerCase change the letters a-z/A-Z only; every other
//   character (accented, Chinese, ...) stays as it is. AnsiUpperCase and
//   AnsiLowerCase use Qt's full Unicode case mapping.
// - SameText/CompareText ignore the case of a-z only; AnsiSameText and
//   AnsiCompareText ignore case the Unicode way.
// - Trim, TrimLeft, TrimRight remove every character up to and including the
//   space (blanks and control characters).
// - StrToInt/StrToInt64/StrToFloat raise EConvertError with the class
//   library's message ("'abc' is not a valid integer value"). Integers may be
//   written in decimal or in hexadecimal with "$" or "0x"; surrounding blanks
//   are ignored. Floating point text uses "." as decimal separator.
// - FloatToStr gives up to 15 significant digits in the class library's
//   general format: "0.1", "12345.678", "1E20", "1E-5", "NAN", "INF".

#include <QString>
#include <QtGlobal>

QString UpperCase(const QString& S);
QString LowerCase(const QString& S);
QString AnsiUpperCase(const QString& S);
QString AnsiLowerCase(const QString& S);

bool SameText(const QString& S1, const QString& S2);
// < 0, 0 or > 0.
int CompareText(const QString& S1, const QString& S2);
bool AnsiSameText(const QString& S1, const QString& S2);
int AnsiCompareText(const QString& S1, const QString& S2);
// S as AnsiCompareText sees it: two texts compare equal exactly when their
// folded forms are equal (for indexes of texts without regard to case).
QString AnsiCaseFolded(const QString& S);

QString Trim(const QString& S);
QString TrimLeft(const QString& S);
QString TrimRight(const QString& S);

QString IntToStr(int Value);
QString IntToStr(qint64 Value);
int StrToInt(const QString& S);
qint64 StrToInt64(const QString& S);
int StrToIntDef(const QString& S, int Default);
qint64 StrToInt64Def(const QString& S, qint64 Default);
bool TryStrToInt(const QString& S, int& Value);
bool TryStrToInt64(const QString& S, qint64& Value);

QString FloatToStr(double Value);
// FloatToStr's text as Latin-1 characters in `out` (room for 48) where it is
// written without Qt; answers its length, or -1 when only FloatToStr writes it.
int FloatToChars(double Value, char* out);
double StrToFloat(const QString& S);
double StrToFloatDef(const QString& S, double Default);
bool TryStrToFloat(const QString& S, double& Value);

// "True"/"False" with UseBoolStrs, otherwise "-1"/"0" as the class library.
QString BoolToStr(bool B, bool UseBoolStrs = false);
// "true"/"false" in any case, or a number (0 is false, any other true).
bool TryStrToBool(const QString& S, bool& Value);
bool StrToBool(const QString& S);
bool StrToBoolDef(const QString& S, bool Default);
