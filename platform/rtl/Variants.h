#pragma once
// Variant: the class library's variant value, a small value type on top of
// QString (implicitly shared) and a shared, copy-on-write element store for
// arrays, so copies are cheap.
//
// Kinds: Empty (unassigned, the default), Null, Boolean, Integer (64-bit,
// tagged varSmallint, varInteger or varInt64), Double, Currency (64-bit
// scaled by 10000), Date (TDateTime), String, UTF-8 string (varUTF8String:
// bytes tagged UTF-8, so that a long text such as an XML answer is handed on
// without a UTF-16 copy; it is not varString, the ANSI kind, whose bytes are
// GBK), and one-dimensional arrays with any bounds whose elements are
// variants. A UTF-8 string is a string in every respect (IsString,
// conversions, equality and order as its decoded text).
//
// Conversions (AsInteger, AsString, ...) follow the class library:
// - Empty converts to 0, "", False and day 0 without error.
// - Null, arrays (to a scalar) and texts that do not read as the wanted type
//   raise EVariantError naming both types.
// - Boolean True is -1 as a number, "True"/"False" as text; a text reads as a
//   Boolean when it is "true"/"false" in any case or a number (0 is False).
// - A Double or Currency converts to an integer by rounding half to even; a
//   text converts to an integer when it is a whole number, or a number that
//   is then rounded likewise.
// - Texts read numbers with "." as decimal separator; surrounding blanks are
//   ignored. Texts read dates as ISO text (see DateUtils.h).
// - AsString of a Double gives up to 15 significant digits ("0.1", "1E20"),
//   of a Currency up to four decimals, of a Date the DateTimeToStr text.
//
// Equality (operator==, VarSameValue):
// - Empty equals only Empty; Null equals only Null (so Null keys are found in
//   lists). Neither equals 0 or "".
// - Integers, Doubles, Currencies, Dates and Booleans compare by numeric
//   value across these kinds (True is -1); two Booleans by truth.
// - A String and a number: the text is read as a number (as a Date when the
//   other side is a Date, as a Boolean when it is a Boolean); equal when it
//   reads and the values agree, otherwise unequal (never an error).
// - Two Strings: exactly (case matters). VarSameValueText ignores case.
// - Arrays: same bounds and every element equal; an array never equals a
//   scalar.
//
// Ordering (VarCompare, operator<): the order for sorting. Empty sorts
// first, then Null, then the values; numbers by value; Strings by their
// UTF-16 code units (QString::compare); a String against a number as
// numbers when the text reads as one, otherwise as texts (the number
// formatted by AsString); Booleans by their number (True is -1, so True
// sorts before False); arrays after every scalar, among themselves element by
// element, then by length.
// VarCompareValue answers the class library's relationship instead: it says
// vrNotEqual (unless the two are equal) where a side is Empty, Null or an
// array, or where a text does not read as the other side's kind.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <compare>
#include <initializer_list>
#include <memory>
#include <variant>

#include "DateUtils.h"

using TVarType = quint16;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varUString = 0x0102;
constexpr TVarType varUTF8String = 0x0103;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

// Fixed-point money: Value holds the amount times 10000.
struct Currency {
    qint64 Value = 0;

    static constexpr qint64 Scale = 10000;
    static constexpr Currency FromScaled(qint64 scaled) { return Currency{scaled}; }
    static Currency FromInt(qint64 units);
    // Rounds half to even at the fourth decimal; out of range raises
    // EVariantError.
    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(Value) / Scale; }
    // Up to four decimals, no trailing zeros: "12.5", "-0.0001", "3".
    QString ToString() const;

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;
};

class Variant {
public:
    Variant() = default; // Empty
    Variant(bool value);
    Variant(int value);
    Variant(long value);
    Variant(long long value);
    Variant(unsigned value);
    Variant(unsigned long value);
    Variant(unsigned long long value); // raises EVariantError above the Int64 range
    Variant(double value);
    Variant(Currency value);
    Variant(const QString& value);
    Variant(const char* utf8);
    // No pointer is silently a Boolean.
    template <typename T> Variant(T*) = delete;
    Variant(std::nullptr_t) = delete;

    static Variant FromDate(TDateTime value);
    // A varUTF8String holding `utf8` as it is.
    static Variant FromUtf8(const QByteArray& utf8);
    static Variant MakeNull();

    TVarType Type() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsArray() const { return (FType & varArray) != 0; }
    bool IsString() const;
    // Integer, Double, Currency (not Boolean, not Date).
    bool IsNumeric() const;

    // Conversions; see the header comment. AsInteger also raises
    // EVariantError when the value is outside the 32-bit range.
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    TDateTime AsDate() const;
    QString AsString() const;
    // The text as UTF-8: a UTF-8 string's bytes as they are, anything else
    // as AsString converted.
    QByteArray AsUtf8() const;

    // Array access. Outside the bounds, or on a non-array, EVariantError.
    int LowBound() const;
    int HighBound() const;
    int ElementCount() const;
    const Variant& operator[](int index) const;
    // Detaches a shared array before handing out the element.
    Variant& operator[](int index);
    void SetElement(int index, const Variant& value);

    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator<(const Variant& a, const Variant& b);

private:
    struct ArrayData;
    friend struct TVariantBytes; // the packed form of TPackedVariants
    friend Variant VarArrayCreate(int low, int high, TVarType elementType);
    friend Variant VarAsType(const Variant& value, TVarType type);

    const ArrayData& Array() const;
    qint64 ToInt64(TVarType target) const;
    [[noreturn]] void CastError(TVarType target) const;
    // A string kind's text.
    QString Str() const;

    TVarType FType = varEmpty;
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray,
                 std::shared_ptr<ArrayData>>
        FData;
};

// The class library's free functions.
Variant Null();
Variant Unassigned();
inline bool VarIsNull(const Variant& v) {
    return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) {
    return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) {
    return v.IsArray();
}
// Empty or Null.
inline bool VarIsClear(const Variant& v) {
    return v.IsEmpty() || v.IsNull();
}
inline bool VarIsStr(const Variant& v) {
    return v.IsString();
}
inline bool VarIsNumeric(const Variant& v) {
    return v.IsNumeric();
}
inline TVarType VarType(const Variant& v) {
    return v.Type();
}
// Null and Empty give "".
QString VarToStr(const Variant& v);
QString VarToStrDef(const Variant& v, const QString& ADefault);
// Converts to the kind of `type` (varSmallint/varInteger/varInt64,
// varSingle/varDouble, varCurrency, varDate, varBoolean, a string type,
// varNull, varEmpty, varVariant = unchanged); EVariantError where impossible.
Variant VarAsType(const Variant& value, TVarType type);

// Arrays: one dimension, bounds low..high (high = low - 1 gives no elements).
// Elements start Empty for varVariant, otherwise as the zero of elementType.
Variant VarArrayCreate(int low, int high, TVarType elementType = varVariant);
// Bounds 0..n-1.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const QList<Variant>& values);
// Dim must be 1; EVariantError otherwise or on a non-array.
int VarArrayDimCount(const Variant& v);
int VarArrayLowBound(const Variant& v, int Dim = 1);
int VarArrayHighBound(const Variant& v, int Dim = 1);
Variant VarArrayGet(const Variant& v, int index);
void VarArrayPut(Variant& v, const Variant& value, int index);

// Comparisons; see the header comment.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// -1, 0 or 1; the order for sorting.
int VarCompare(const Variant& a, const Variant& b);
inline bool VarSameValue(const Variant& a, const Variant& b) {
    return a == b;
}
// Like ==, but Strings compare without regard to case (also inside arrays).
// Used to locate rows by key.
bool VarSameValueText(const Variant& a, const Variant& b);

inline bool operator!=(const Variant& a, const Variant& b) {
    return !(a == b);
}
inline bool operator>(const Variant& a, const Variant& b) {
    return b < a;
}
inline bool operator<=(const Variant& a, const Variant& b) {
    return !(b < a);
}
inline bool operator>=(const Variant& a, const Variant& b) {
    return !(a < b);
}

// QVariant bridge for models and Qt properties. Empty <-> invalid QVariant;
// Null <-> QVariant holding std::nullptr_t; Boolean, Int64 (qlonglong), int,
// double, QString as themselves; Currency -> double; Date -> QDateTime (local);
// array <-> QVariantList (from a list: bounds 0..n-1). QDate/QDateTime give
// Dates. Other QVariant types give their toString() text.
QVariant VarToQVariant(const Variant& v);
Variant QVariantToVar(const QVariant& v);
