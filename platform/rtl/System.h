#pragma once
// The class library's System unit: TObject, the common root of the non-Qt
// objects (components, string lists, exceptions' senders), and the number
// routines Trunc, Round and Frac. Event handlers receive their sender as a
// TObject* and find its class with dynamic_cast, as the class library's
// handlers do with "Sender as T".

#include <QtGlobal>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject();
};

// Towards zero. A value outside the Int64 range (or not a number) raises
// EConvertError.
qint64 Trunc(double X);
// To the nearest whole number, halves to the even one (2.5 gives 2, 3.5
// gives 4), as the class library rounds.
qint64 Round(double X);
// The fraction, with the sign of X.
double Frac(double X);
