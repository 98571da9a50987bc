/*
 * Holds one value of changing type, converts it between types, keeps arrays of such values and
 * orders any two of them. The tag FType decides what FData holds: integers and scaled Currency
 * share qint64, floats and dates share double, and UTF-8 text stays as bytes, so tag and payload
 * must be set together. The conversions pick the payload by tag and end in CastError where nothing
 * fits. The comparison functions all go through Compare, which reads a text as the other side's
 * kind before comparing. An array variant points to an ArrayData that is cloned before a write
 * while it is shared.
 */
#include "Variants.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <cmath>
#include <limits>

#include "SysUtils.h"

// The elements of an array variant, held through a shared_ptr in FData so that several variants
// can refer to one block. Items[0] belongs to index Low: with Low = 5, index 7 is Items[2].
struct Variant::ArrayData {
    int Low = 0;
    TVarType ElemType = varVariant;
    QList<Variant> Items;
};

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

// The type's name for error messages. The array flag is masked off for the lookup and comes back
// as a prefix, so varArray with varInteger gives "Array Integer". A code that is not in the table
// gives "Unknown".
QString TypeName(TVarType t) {
    static const struct {
        TVarType Type;
        const char* Name;
    } names[] = {{varEmpty, "Empty"},          {varNull, "Null"},
                 {varSmallint, "Smallint"},    {varInteger, "Integer"},
                 {varSingle, "Single"},        {varDouble, "Double"},
                 {varCurrency, "Currency"},    {varDate, "Date"},
                 {varOleStr, "OleStr"},        {varBoolean, "Boolean"},
                 {varVariant, "Variant"},      {varInt64, "Int64"},
                 {varString, "String"},        {varUString, "UnicodeString"},
                 {varUTF8String, "UTF8String"}};
    QString name = QStringLiteral("Unknown");
    for (const auto& n : names)
        if (n.Type == (t & varTypeMask))
            name = QLatin1String(n.Name);
    return (t & varArray) ? QStringLiteral("Array ") + name : name;
}

bool IsIntType(TVarType t) {
    return t == varSmallint || t == varInteger || t == varInt64;
}
// A date counts as a float because its payload is a double as well. Code that treats dates
// differently has to test varDate before calling this.
bool IsFloatType(TVarType t) {
    return t == varSingle || t == varDouble || t == varDate;
}
bool IsStrType(TVarType t) {
    return t == varOleStr || t == varString || t == varUString || t == varUTF8String;
}

[[noreturn]] void IndexError(int index, int low, int high) {
    throw EVariantError(QStringLiteral("Variant array index %1 out of bounds %2..%3")
                            .arg(index)
                            .arg(low)
                            .arg(high));
}

[[noreturn]] void NotAnArray() {
    throw EVariantError(QStringLiteral("Variant is not an array"));
}

// Rounds half to even, as the class library converts to integers.
bool RoundToInt64(double d, qint64& out) {
    const double r = std::nearbyint(d);
    // The upper limit is exclusive because 2^63 is a valid double but one more than the largest
    // Int64. On failure out keeps its old value.
    if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return false;
    out = static_cast<qint64>(r);
    return true;
}

// Rounds a scaled amount to whole units in integer arithmetic, halves to the even unit. 2.5 is
// 25000: q = 2, r = 5000, exactly half and q even, so it stays 2; 3.5 has q = 3 and goes to 4.
// Division cuts towards zero, so sign moves q away from zero, and -3.5 gives -4.
qint64 CurrencyToInt(qint64 scaled) {
    qint64 q = scaled / Currency::Scale;
    const qint64 r = scaled % Currency::Scale;
    const qint64 half = Currency::Scale / 2;
    const qint64 sign = scaled < 0 ? -1 : 1;
    const qint64 ar = r < 0 ? -r : r;
    if (ar > half || (ar == half && (q % 2) != 0))
        q += sign;
    return q;
}

// An exact reading of decimal money text ("-12.34567" rounds half to even).
bool ParseCurrency(const QString& text, qint64& scaled) {
    static const QRegularExpression re(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
    const QRegularExpressionMatch m = re.match(Trim(text));
    // At least one digit is needed on either side of the point, so "5." and ".5" are read here. A
    // text with an exponent, such as "1E3", does not match and goes on to the floating point
    // reading below.
    if (m.hasMatch() && (m.capturedLength(2) > 0 || m.capturedLength(3) > 0)) {
        const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
        const QString frac = m.captured(3);
        bool ok = false;
        const qint64 w = whole.toLongLong(&ok);
        // Tested before the multiplication below, which could otherwise overflow. A plain decimal
        // text that is too large fails here and is not tried as a double.
        if (!ok || w > Int64Max / Currency::Scale)
            return false;
        // The first four decimals, padded on the right so that ".5" gives 5000 and not 5. The
        // digits after them only decide the rounding.
        qint64 f = frac.left(4).leftJustified(4, QLatin1Char('0')).toLongLong();
        const QString rest = frac.mid(4);
        // For "-12.34567" f is 3456 and rest is "7", above half, so f becomes 3457 and the result
        // is -123457. A lone "5" is a tie and goes to the even digit: 0.00005 gives 0, 0.00015
        // gives 2. f can reach 10000, as for 0.99995; adding it to v then carries into the whole
        // part.
        if (!rest.isEmpty() && rest[0] >= u'5') {
            bool aboveHalf = rest[0] > u'5';
            for (qsizetype i = 1; i < rest.size() && !aboveHalf; ++i)
                aboveHalf = rest[i] != u'0';
            if (aboveHalf || (f % 2) != 0)
                ++f;
        }
        qint64 v = w * Currency::Scale;
        if (v > Int64Max - f)
            return false;
        v += f;
        scaled = m.captured(1) == QStringLiteral("-") ? -v : v;
        return true;
    }
    double d = 0;
    if (!TryStrToFloat(text, d))
        return false;
    const double s = std::nearbyint(d * Currency::Scale);
    // Written so that NaN fails as well. The limits lie slightly inside the Int64 range, which
    // keeps the cast below defined.
    if (!(s > -9.2e18 && s < 9.2e18))
        return false;
    scaled = static_cast<qint64>(s);
    return true;
}

// A text read as a number for comparisons: an Int64 when it is a whole
// number, otherwise a Double; Empty when it is no number.
Variant TextAsNumber(const QString& text) {
    qint64 i = 0;
    // Whole numbers are tried first because a double has only 53 bits of precision:
    // 9007199254740993 would become 9007199254740992.
    if (TryStrToInt64(text, i))
        return Variant(static_cast<long long>(i));
    double d = 0;
    if (TryStrToFloat(text, d))
        return Variant(d);
    return Variant();
}

// Gives 0 when either side is NaN, so CompareNumbers sorts out NaN before it calls this.
int Sign(long double a, long double b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int SignI(qint64 a, qint64 b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Whether a scalar compares as a number (Boolean, integer, float, currency,
// date).
bool IsNumberLike(TVarType t) {
    return t == varBoolean || t == varCurrency || IsIntType(t) || IsFloatType(t);
}

// What Compare answers. Sign alone serves equality and sorting; Related tells VarCompareValue
// whether a nonzero Sign may be reported as less or greater, or only as not equal.
struct Order {
    int Sign;     // -1, 0, 1
    bool Related; // false where the values have no order of their own
};

} // namespace

// ---- Currency ---------------------------------------------------------------

Currency Currency::FromInt(qint64 units) {
    // Checked by division before multiplying, since overflow of a signed integer is undefined.
    if (units > Int64Max / Scale || units < -(Int64Max / Scale))
        throw EVariantError(QStringLiteral("Currency value out of range: %1").arg(units));
    return Currency{units * Scale};
}

Currency Currency::FromDouble(double value) {
    const double s = std::nearbyint(value * Scale);
    if (!(s > -9.2e18 && s < 9.2e18))
        throw EVariantError(QStringLiteral("Currency value out of range: %1").arg(value));
    return Currency{static_cast<qint64>(s)};
}

QString Currency::ToString() const {
    const bool negative = Value < 0;
    // Negated as an unsigned number, because the smallest Int64 has no positive counterpart in
    // qint64.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(Value) : static_cast<quint64>(Value);
    QString text = QString::number(magnitude / Scale);
    const quint64 frac = magnitude % Scale;
    if (frac != 0) {
        // Padded to four digits before the trailing zeros go: a remainder of 500 becomes "0500"
        // and then "05", so the text is "0.05" and not "0.5".
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// ---- construction -----------------------------------------------------------

Variant::Variant(bool value) : FType(varBoolean), FData(value) {}
Variant::Variant(int value) : FType(varInteger), FData(static_cast<qint64>(value)) {}
// A long is an Integer where it has 32 bits and an Int64 where it has 64.
Variant::Variant(long value)
    : FType(sizeof(long) == sizeof(int) ? varInteger : varInt64),
      FData(static_cast<qint64>(value)) {}
Variant::Variant(long long value) : FType(varInt64), FData(static_cast<qint64>(value)) {}
// An unsigned value is an Int64 because its upper half, from 2147483648 on, does not fit an
// Integer.
Variant::Variant(unsigned value) : FType(varInt64), FData(static_cast<qint64>(value)) {}
Variant::Variant(unsigned long value) : Variant(static_cast<unsigned long long>(value)) {}
Variant::Variant(unsigned long long value) : FType(varInt64) {
    if (value > static_cast<unsigned long long>(Int64Max))
        throw EVariantError(
            QStringLiteral("Variant value %1 is out of the Int64 range").arg(value));
    FData = static_cast<qint64>(value);
}
Variant::Variant(double value) : FType(varDouble), FData(value) {}
Variant::Variant(Currency value) : FType(varCurrency), FData(value.Value) {}
Variant::Variant(const QString& value) : FType(varString), FData(value) {}
// Without this overload a string literal would choose the bool constructor, since the built-in
// conversion from pointer to bool beats the one to QString.
Variant::Variant(const char* utf8) : FType(varString), FData(QString::fromUtf8(utf8)) {}

// Stores the bytes as given. They are decoded only when Str needs characters, and AsUtf8 hands
// them back without a round trip through QString.
Variant Variant::FromUtf8(const QByteArray& utf8) {
    Variant v;
    v.FType = varUTF8String;
    v.FData = utf8;
    return v;
}

// Call it only when IsString holds; for another type std::get finds no QString and throws
// std::bad_variant_access.
QString Variant::Str() const {
    if (FType != varUTF8String)
        return std::get<QString>(FData);
    // A leading U+FEFF is a character of the text, not a byte-order mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(std::get<QByteArray>(FData));
}

QByteArray Variant::AsUtf8() const {
    if (FType == varUTF8String)
        return std::get<QByteArray>(FData);
    return AsString().toUtf8();
}

Variant Variant::FromDate(TDateTime value) {
    Variant v(value);
    v.FType = varDate;
    return v;
}

Variant Variant::MakeNull() {
    Variant v;
    v.FType = varNull;
    return v;
}

Variant Null() {
    return Variant::MakeNull();
}
Variant Unassigned() {
    return Variant();
}

bool Variant::IsString() const {
    return IsStrType(FType);
}

bool Variant::IsNumeric() const {
    return IsIntType(FType) || FType == varSingle || FType == varDouble || FType == varCurrency;
}

// Throws in every case, so the conversions end with it and need no return after it. The value
// itself appears in the message only for text.
void Variant::CastError(TVarType target) const {
    QString message = QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(TypeName(FType), TypeName(target));
    if (IsString())
        message += QStringLiteral(": \"%1\"").arg(Str());
    throw EVariantError(message);
}

// ---- conversions ------------------------------------------------------------

qint64 Variant::AsInt64() const {
    return ToInt64(varInt64);
}

// The common path of AsInt64 and AsInteger; target only names the wanted type in the error
// message. Empty gives 0, while Null and arrays match no case and reach CastError. A float that is
// NaN or out of range ends there too.
qint64 Variant::ToInt64(TVarType target) const {
    if (FType == varEmpty)
        return 0;
    if (FType == varBoolean)
        return std::get<bool>(FData) ? -1 : 0;
    if (IsIntType(FType))
        return std::get<qint64>(FData);
    if (FType == varCurrency)
        return CurrencyToInt(std::get<qint64>(FData));
    qint64 r = 0;
    if (IsFloatType(FType) && RoundToInt64(std::get<double>(FData), r))
        return r;
    if (IsString()) {
        const QString& s = Str();
        // The exact integer reading comes first so that long numbers keep all their digits.
        // Otherwise the text is read as a double and rounded, so "2.5" gives 2.
        if (TryStrToInt64(s, r))
            return r;
        double d = 0;
        if (TryStrToFloat(s, d) && RoundToInt64(d, r))
            return r;
    }
    CastError(target);
}

int Variant::AsInteger() const {
    const qint64 v = ToInt64(varInteger);
    // A number beyond 32 bits, such as 2147483648, is reported as out of range; a text like "abc"
    // has already failed above as a conversion error.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EVariantError(QStringLiteral("Variant value %1 is out of the Integer range").arg(v));
    return static_cast<int>(v);
}

double Variant::AsDouble() const {
    if (FType == varEmpty)
        return 0;
    // True is -1 in numeric conversions, here as in ToInt64; AsCurrency gets the same value
    // through AsInt64.
    if (FType == varBoolean)
        return std::get<bool>(FData) ? -1 : 0;
    if (IsIntType(FType))
        return static_cast<double>(std::get<qint64>(FData));
    if (FType == varCurrency)
        return Currency::FromScaled(std::get<qint64>(FData)).ToDouble();
    if (IsFloatType(FType))
        return std::get<double>(FData);
    double d = 0;
    if (IsString() && TryStrToFloat(Str(), d))
        return d;
    CastError(varDouble);
}

Currency Variant::AsCurrency() const {
    if (FType == varEmpty)
        return {};
    if (FType == varCurrency)
        return Currency::FromScaled(std::get<qint64>(FData));
    if (FType == varBoolean || IsIntType(FType))
        return Currency::FromInt(AsInt64());
    if (IsFloatType(FType))
        return Currency::FromDouble(std::get<double>(FData));
    qint64 scaled = 0;
    // Text is parsed straight into scaled units, so plain decimal amounts never pass through a
    // double and lose no digits.
    if (IsString() && ParseCurrency(Str(), scaled))
        return Currency::FromScaled(scaled);
    CastError(varCurrency);
}

bool Variant::AsBoolean() const {
    if (FType == varEmpty)
        return false;
    if (FType == varBoolean)
        return std::get<bool>(FData);
    // Currency is tested on its scaled value, so 0.0001 is true although it rounds to 0 as an
    // integer.
    if (IsIntType(FType) || FType == varCurrency)
        return std::get<qint64>(FData) != 0;
    if (IsFloatType(FType))
        return std::get<double>(FData) != 0;
    bool b = false;
    if (IsString() && TryStrToBool(Str(), b))
        return b;
    CastError(varBoolean);
}

TDateTime Variant::AsDate() const {
    if (FType == varDate)
        return std::get<double>(FData);
    // A text that TryISOToDate refuses raises at once; it is not tried as a day number, unlike in
    // CoerceText.
    if (IsString()) {
        TDateTime d = 0;
        if (TryISOToDate(Str(), d))
            return d;
        CastError(varDate);
    }
    // AsDouble would refuse these too, but its message would name Double as the target instead of
    // Date.
    if (FType == varNull || IsArray())
        CastError(varDate);
    return AsDouble();
}

QString Variant::AsString() const {
    if (FType == varEmpty)
        return QString();
    if (IsString())
        return Str();
    if (FType == varBoolean)
        return BoolToStr(std::get<bool>(FData), true);
    if (IsIntType(FType))
        return QString::number(std::get<qint64>(FData));
    if (FType == varCurrency)
        return Currency::FromScaled(std::get<qint64>(FData)).ToString();
    // Must come before the IsFloatType test, which also accepts varDate and would print the date
    // as a plain number.
    if (FType == varDate)
        return DateTimeToStr(std::get<double>(FData));
    if (IsFloatType(FType))
        return FloatToStr(std::get<double>(FData));
    CastError(varString);
}

// Null becomes an empty text here, where AsString would raise. An array still raises.
QString VarToStr(const Variant& v) {
    return v.IsNull() ? QString() : v.AsString();
}

QString VarToStrDef(const Variant& v, const QString& ADefault) {
    return VarIsClear(v) ? ADefault : v.AsString();
}

// Converts in two steps: the As... methods produce the value in a wide type, then the tag is set
// to the type asked for. An array passes unchanged when any array type is asked for, whatever its
// element type; a scalar does not become an array.
Variant VarAsType(const Variant& value, TVarType type) {
    if (type & varArray) {
        if (value.IsArray())
            return value;
        value.CastError(type);
    }
    switch (type) {
    case varVariant:
        return value;
    case varEmpty:
        return Variant();
    case varNull:
        return Null();
    default:
        break;
    }
    // Varied targets above accept Null and arrays; the types below need a scalar. Empty passes and
    // converts to 0, False or an empty text.
    if (value.IsNull() || value.IsArray())
        value.CastError(type);
    Variant r;
    switch (type) {
    case varSmallint: {
        const qint64 i = value.AsInt64();
        if (i < -32768 || i > 32767)
            throw EVariantError(
                QStringLiteral("Variant value %1 is out of the Smallint range").arg(i));
        r = Variant(static_cast<int>(i));
        break;
    }
    case varInteger:
        r = Variant(value.AsInteger());
        break;
    case varInt64:
        r = Variant(static_cast<long long>(value.AsInt64()));
        break;
    case varSingle:
        // The detour through float drops the digits a Single cannot hold, so 0.1 becomes about
        // 0.100000001490116, although the payload is a double.
        r = Variant(static_cast<double>(static_cast<float>(value.AsDouble())));
        break;
    case varDouble:
        r = Variant(value.AsDouble());
        break;
    case varCurrency:
        r = Variant(value.AsCurrency());
        break;
    case varDate:
        r = Variant::FromDate(value.AsDate());
        break;
    case varBoolean:
        r = Variant(value.AsBoolean());
        break;
    case varOleStr:
    case varString:
    case varUString:
        r = Variant(value.AsString());
        break;
    case varUTF8String:
        // Returns early because its payload is a QByteArray; the text cases above store a QString,
        // which must not carry the varUTF8String tag.
        return Variant::FromUtf8(value.AsUtf8());
    default:
        value.CastError(type);
    }
    // Narrows the tag only, for example from Integer to Smallint. This works because both types
    // keep their value in the same alternative of FData.
    r.FType = type;
    return r;
}

// ---- arrays -----------------------------------------------------------------

const Variant::ArrayData& Variant::Array() const {
    if (!IsArray())
        NotAnArray();
    return *std::get<std::shared_ptr<ArrayData>>(FData);
}

int Variant::LowBound() const {
    return Array().Low;
}

// For an empty array this is Low - 1, so a loop from LowBound to HighBound runs zero times.
int Variant::HighBound() const {
    const ArrayData& a = Array();
    return a.Low + static_cast<int>(a.Items.size()) - 1;
}

int Variant::ElementCount() const {
    return static_cast<int>(Array().Items.size());
}

const Variant& Variant::operator[](int index) const {
    const ArrayData& a = Array();
    // Subtracted in 64 bits, because a large index with a negative Low would overflow an int.
    const qint64 pos = static_cast<qint64>(index) - a.Low;
    if (pos < 0 || pos >= a.Items.size())
        IndexError(index, a.Low, HighBound());
    return a.Items[pos];
}

Variant& Variant::operator[](int index) {
    static_cast<const Variant&>(*this)[index]; // checks the kind and the bounds
    auto& data = std::get<std::shared_ptr<ArrayData>>(FData);
    // While another variant holds the same block, this one takes its own copy first, so the write
    // does not show in the other. Nested arrays stay shared inside the copy until they are written
    // to themselves.
    if (data.use_count() > 1)
        data = std::make_shared<ArrayData>(*data);
    return data->Items[static_cast<qint64>(index) - data->Low];
}

void Variant::SetElement(int index, const Variant& value) {
    const Variant copy = value; // value may be an element of this array
    (*this)[index] = copy;
}

// Builds an array over low..high. high = low - 1 is allowed and gives no elements; anything lower
// raises. elementType decides the starting value, such as 0 or an empty text, while varVariant
// leaves the elements Empty. Later writes through operator[] or SetElement store their value
// without converting it to elementType.
Variant VarArrayCreate(int low, int high, TVarType elementType) {
    if (static_cast<qint64>(high) < static_cast<qint64>(low) - 1)
        throw EVariantError(QStringLiteral("Bad variant array bounds %1..%2").arg(low).arg(high));
    Variant zero;
    if (elementType != varVariant && elementType != varEmpty)
        zero = IsStrType(elementType) ? VarAsType(Variant(QString()), elementType)
                                      : VarAsType(Variant(0), elementType);
    auto data = std::make_shared<Variant::ArrayData>();
    data->Low = low;
    data->ElemType = elementType;
    data->Items.fill(zero, static_cast<qint64>(high) - low + 1);
    Variant v;
    v.FType = varArray | elementType;
    v.FData = std::move(data);
    return v;
}

Variant VarArrayOf(const QList<Variant>& values) {
    // An empty list asks for the bounds 0..-1, which VarArrayCreate accepts as an array without
    // elements.
    Variant v = VarArrayCreate(0, static_cast<int>(values.size()) - 1);
    for (int i = 0; i < values.size(); ++i)
        v[i] = values[i];
    return v;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
    return VarArrayOf(QList<Variant>(values));
}

int VarArrayDimCount(const Variant& v) {
    return v.IsArray() ? 1 : 0;
}

int VarArrayLowBound(const Variant& v, int Dim) {
    if (Dim != 1 || !v.IsArray())
        throw EVariantError(QStringLiteral("Variant array has no dimension %1").arg(Dim));
    return v.LowBound();
}

int VarArrayHighBound(const Variant& v, int Dim) {
    if (Dim != 1 || !v.IsArray())
        throw EVariantError(QStringLiteral("Variant array has no dimension %1").arg(Dim));
    return v.HighBound();
}

Variant VarArrayGet(const Variant& v, int index) {
    return v[index];
}

void VarArrayPut(Variant& v, const Variant& value, int index) {
    v.SetElement(index, value);
}

// ---- comparison -------------------------------------------------------------

namespace {

// Orders the kinds before any values are looked at: Empty, then Null, then scalars, then arrays.
// So Empty is neither equal to Null nor to 0.
int Rank(const Variant& v) {
    if (v.IsEmpty())
        return 0;
    if (v.IsNull())
        return 1;
    return v.IsArray() ? 3 : 2;
}

// Two number-like scalars by value.
int CompareNumbers(const Variant& a, const Variant& b) {
    const TVarType ta = a.Type(), tb = b.Type();
    const bool ia = ta == varBoolean || IsIntType(ta);
    const bool ib = tb == varBoolean || IsIntType(tb);
    // Integers and Booleans compare as Int64 without rounding. True counts as -1, so it is less
    // than False and differs from the Integer 1.
    if (ia && ib)
        return SignI(a.AsInt64(), b.AsInt64());
    if (ta == varCurrency && tb == varCurrency)
        return SignI(a.AsCurrency().Value, b.AsCurrency().Value);
    // Splits the amount instead of multiplying the integer by Scale, which could overflow. For 2.5
    // against 2, q = 2 equals the units and r = 5000 makes the amount greater; for -2.5 against
    // -2, r = -5000 makes it less.
    if ((ta == varCurrency && ib) || (ia && tb == varCurrency)) {
        const bool currencyFirst = ta == varCurrency;
        const qint64 scaled = (currencyFirst ? a : b).AsCurrency().Value;
        const qint64 units = (currencyFirst ? b : a).AsInt64();
        // Currency against whole units: compare whole parts, then the rest.
        const qint64 q = scaled / Currency::Scale;
        const qint64 r = scaled % Currency::Scale;
        const int s = q != units ? SignI(q, units) : SignI(r, 0);
        return currencyFirst ? s : -s;
    }
    auto value = [](const Variant& v) -> long double {
        if (v.Type() == varBoolean || IsIntType(v.Type()))
            return static_cast<long double>(v.AsInt64());
        if (v.Type() == varCurrency)
            return static_cast<long double>(v.AsCurrency().Value) / Currency::Scale;
        return v.AsDouble();
    };
    const long double x = value(a), y = value(b);
    // NaN equals NaN and comes before every other number. Without this rule Sign would call NaN
    // equal to everything.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
    return Sign(x, y);
}

// A text read as the kind of the other side, or Empty when it does not read.
Variant CoerceText(const QString& text, const Variant& other) {
    // A text beside a Boolean is read only as a Boolean, so "1" equals True although the Integer 1
    // does not.
    if (other.Type() == varBoolean) {
        bool b = false;
        return TryStrToBool(text, b) ? Variant(b) : Variant();
    }
    if (other.Type() == varDate) {
        TDateTime d = 0;
        if (TryISOToDate(text, d))
            return Variant::FromDate(d);
    }
    // Also reached by a text beside a date that TryISOToDate refused, which may still match the
    // date's number.
    return TextAsNumber(text);
}

// Decides in stages: different kinds by Rank, arrays element by element, two texts as text, a text
// beside another scalar by that scalar's kind, and the rest as numbers. So "10" is less than "9"
// as text, but greater than the number 9. ignoreCase matters only between two texts, including
// those inside arrays.
Order Compare(const Variant& a, const Variant& b, bool ignoreCase) {
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return {ra < rb ? -1 : 1, false};
    // Two Empty or two Null values are equal, so Null == Null is true.
    if (ra < 2)
        return {0, true};
    if (ra == 3) {
        const int na = a.ElementCount(), nb = b.ElementCount();
        for (int i = 0; i < std::min(na, nb); ++i) {
            // Both arrays are walked from their own low bound. The first difference decides; after
            // an equal common part the shorter array comes first, and then the lower bound counts.
            // Arrays that differ are never Related.
            const Order o = Compare(a[a.LowBound() + i], b[b.LowBound() + i], ignoreCase);
            if (o.Sign != 0)
                return {o.Sign, false};
        }
        if (na != nb)
            return {na < nb ? -1 : 1, false};
        return {SignI(a.LowBound(), b.LowBound()), a.LowBound() == b.LowBound()};
    }
    const bool sa = a.IsString(), sb = b.IsString();
    if (sa && sb) {
        const int c = QString::compare(a.AsString(), b.AsString(),
                                       ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return {c < 0 ? -1 : (c > 0 ? 1 : 0), true};
    }
    if (sa || sb) {
        const Variant& text = sa ? a : b;
        const Variant& other = sa ? b : a;
        const Variant coerced = CoerceText(text.AsString(), other);
        if (!coerced.IsEmpty()) {
            const int s = CompareNumbers(coerced, other);
            // The comparison was made with the text on the left, so the sign is turned when the
            // text was b.
            return {sa ? s : -s, true};
        }
        // Not comparable as values: order by text, never equal.
        int s = QString::compare(text.AsString(), other.AsString());
        s = s < 0 ? -1 : (s > 0 ? 1 : 1);
        return {sa ? s : -s, false};
    }
    if (IsNumberLike(a.Type()) && IsNumberLike(b.Type()))
        return {CompareNumbers(a, b), true};
    return {SignI(a.Type(), b.Type()), false};
}

} // namespace

bool operator==(const Variant& a, const Variant& b) {
    return Compare(a, b, false).Sign == 0;
}

bool operator<(const Variant& a, const Variant& b) {
    return Compare(a, b, false).Sign < 0;
}

int VarCompare(const Variant& a, const Variant& b) {
    return Compare(a, b, false).Sign;
}

bool VarSameValueText(const Variant& a, const Variant& b) {
    return Compare(a, b, true).Sign == 0;
}

// Tells a real order from a mere sorting order. "abc" against 5 has a nonzero Sign but no relation
// and gives vrNotEqual, while "10" against 9 reads as numbers and gives vrGreaterThan.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
    const Order o = Compare(a, b, false);
    if (o.Sign == 0)
        return vrEqual;
    if (!o.Related)
        return vrNotEqual;
    return o.Sign < 0 ? vrLessThan : vrGreaterThan;
}

// ---- QVariant bridge --------------------------------------------------------

QVariant VarToQVariant(const Variant& v) {
    if (v.IsEmpty())
        return QVariant();
    // A QVariant holding nullptr stands for Null, so that it stays distinct from the invalid
    // QVariant used for Empty. QVariantToVar maps both back.
    if (v.IsNull())
        return QVariant::fromValue(nullptr);
    if (v.IsArray()) {
        QVariantList list;
        for (int i = v.LowBound(); i <= v.HighBound(); ++i)
            list.append(VarToQVariant(v[i]));
        // The list carries no bounds, so an array that started at another index comes back from
        // QVariantToVar starting at 0.
        return list;
    }
    const TVarType t = v.Type();
    if (t == varBoolean)
        return v.AsBoolean();
    if (t == varSmallint || t == varInteger)
        return v.AsInteger();
    if (t == varInt64)
        return QVariant(static_cast<qlonglong>(v.AsInt64()));
    if (t == varDate)
        return DateTimeToQDateTime(v.AsDate());
    if (v.IsString())
        return v.AsString();
    // Single, Double and Currency end here. A Currency therefore leaves as a double and returns as
    // a Double variant.
    return v.AsDouble();
}

Variant QVariantToVar(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return Variant();
    case QMetaType::Nullptr:
        return Null();
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Variant(v.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Variant(static_cast<long long>(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The unsigned constructor raises EVariantError above the Int64 range instead of letting
        // the value turn negative.
        return Variant(static_cast<unsigned long long>(v.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return Variant(v.toDouble());
    case QMetaType::QString:
        return Variant(v.toString());
    case QMetaType::QDate:
        return Variant::FromDate(QDateToDateTime(v.toDate()));
    case QMetaType::QDateTime:
        return Variant::FromDate(QDateTimeToDateTime(v.toDateTime()));
    case QMetaType::QVariantList: {
        QList<Variant> items;
        for (const QVariant& e : v.toList())
            items.append(QVariantToVar(e));
        return VarArrayOf(items);
    }
    case QMetaType::QStringList: {
        QList<Variant> items;
        for (const QString& s : v.toStringList())
            items.append(Variant(s));
        return VarArrayOf(items);
    }
    default:
        // Other types are taken as text, which is empty where QVariant has no conversion to a
        // string.
        return Variant(v.toString());
    }
}
