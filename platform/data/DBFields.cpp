// TField and its kinds, TFieldDefs, TFields, FormatDateTime (see DB.h).
#include <QDate>
#include <atomic>
#include <cmath>
#include <typeinfo>

#include "DB.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"

namespace {

// Leaves out the data set's name, since the definitions that use it do not know their data set.
QString NotFound(const QString& name) {
    return QStringLiteral("Field '%1' not found").arg(name);
}

// Rounds half to even, as the class library converts floats to integers.
qint64 RoundToInt64(double value) {
    // The finite test catches NaN, which would pass the size comparison. The limit lies just below
    // 2^63 (about 9.223e18), so the cast below cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw EConvertError(QStringLiteral("%1 is not a valid integer value").arg(value));
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<qint64>(std::nearbyint(value));
}

// Narrows with a range check instead of wrapping: 2147483647 passes, 2147483648 raises
// EConvertError naming the field.
int ToInt32(qint64 value, const QString& field) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError(
            QStringLiteral("The value of field '%1' (%2) is outside the integer range")
                .arg(field)
                .arg(value));
    return static_cast<int>(value);
}

// Replaces every point, so it must be given a plain number text without thousands separators. With
// a comma as separator, "1234.5" becomes "1234,5".
QString WithLocaleDecimal(QString text) {
    const QString& sep = NumberFormat().DecimalSeparator;
    if (sep != QLatin1String("."))
        text.replace(u'.', sep);
    return text;
}

// Whether Currency::FromDouble takes the value (about |v| < 9.2e14: four
// decimals in 64 bits). A BCD value beyond that, or not a number, keeps its
// double (as Locate compares it): the field shows and reads it instead of
// failing; only AsCurrency refuses it.
bool FitsCurrency(double v) {
    const double scaled = std::nearbyint(v * Currency::Scale);
    // Both comparisons are false for NaN and one is false for either infinity, so these count as
    // not fitting without a test of their own. 1e15 scales to 1e19 and does not fit either.
    return scaled > -9.2e18 && scaled < 9.2e18;
}

// Passing through Currency drops the decimals after the fourth, so the float reading of a BCD cell
// agrees with its Currency reading.
double BcdValue(double v) {
    return FitsCurrency(v) ? Currency::FromDouble(v).ToDouble() : v;
}

} // namespace

// --- TFieldDefs --------------------------------------------------------------

TFieldDef& TFieldDefs::Items(int index) const {
    // Raises on a bad index, unlike TFields::Fields, which answers nullptr.
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FItems[static_cast<std::size_t>(index)];
}

// A linear search in definition order: with duplicate names the first one wins.
int TFieldDefs::IndexOf(const QString& name) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TFieldDef& TFieldDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    if (i < 0)
        throw EDatabaseError(NotFound(name));
    return *FItems[static_cast<std::size_t>(i)];
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size) {
    auto def = std::make_unique<TFieldDef>();
    def->Name = name;
    def->DataType = type;
    def->Size = size;
    // Must be taken before push_back: the first definition gets 1 because the list is still empty
    // here. Column stays -1 until the caller sets it.
    def->FieldNo = Count() + 1;
    FItems.push_back(std::move(def));
    // The definitions are held by pointer, so this reference survives later Add calls, but not
    // Clear.
    return *FItems.back();
}

// --- TField ------------------------------------------------------------------

TField::TField(TDataSet* dataSet, const TFieldDef& def)
    : FDataSet(dataSet), FFieldName(def.Name), FDataType(def.DataType), FFieldNo(def.FieldNo),
      FColumn(def.Column), FSize(def.Size) {
    // Text columns start as wide as their declared size, or 20 when it is unknown (0). Other types
    // keep the default of 10 unless their own constructor changes it.
    if (def.DataType == ftString || def.DataType == ftWideString || def.DataType == ftFixedChar ||
        def.DataType == ftFixedWideChar)
        FDisplayWidth = def.Size > 0 ? def.Size : 20;
}

TField::~TField() = default;

// Reports a layout change for the setters here and in the subclasses. With no data set or a closed
// one nothing is sent.
void TField::Changed() {
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(deLayoutChange);
}

// Setting the same visibility again sends no event; the other setters report a change even when
// the value stays the same.
void TField::SetVisible(bool visible) {
    if (FVisible == visible)
        return;
    FVisible = visible;
    Changed();
}

void TField::SetDisplayLabel(const QString& label) {
    // A label equal to the field name is stored as empty, and DisplayLabel falls back to the name.
    // Setting "" therefore also restores the name.
    FDisplayLabel = label == FFieldName ? QString() : label;
    Changed();
}

void TField::SetDisplayWidth(int width) {
    FDisplayWidth = width;
    Changed();
}

void TField::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    Changed();
}

// Asks the data set each time, so an open ActiveRecordScope redirects field reads to its record
// without the field knowing.
std::int64_t TField::Row() const {
    return FDataSet ? FDataSet->ActiveRow() : -1;
}

bool TField::IsNull() const {
    const std::int64_t row = Row();
    // The row test must come first: without an active record there is no cell to ask about, and
    // the field counts as null.
    return row < 0 || Data().IsNull(static_cast<std::size_t>(row));
}

void TField::AccessError(const char* typeName) const {
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2")
                             .arg(FFieldName, QLatin1String(typeName)));
}

// Built on the virtual AsVariant, so a kind that overrides only AsVariant gets a text as well. A
// kind that overrides neither raises the access error for "Variant".
QString TField::AsString() const {
    return AsVariant().IsNull() ? QString() : AsVariant().AsString();
}
int TField::AsInteger() const {
    AccessError("Integer");
}
qint64 TField::AsLargeInt() const {
    AccessError("Largeint");
}
double TField::AsFloat() const {
    AccessError("Float");
}
Currency TField::AsCurrency() const {
    AccessError("Currency");
}
TDateTime TField::AsDateTime() const {
    AccessError("DateTime");
}
bool TField::AsBoolean() const {
    AccessError("Boolean");
}
Variant TField::AsVariant() const {
    AccessError("Variant");
}

// Fields without formats of their own show and edit the same text. Kinds with a DisplayFormat
// override this.
QString TField::GetText(bool) const {
    return AsString();
}

// A handler replaces GetText entirely: it starts from an empty text, not the formatted one, and
// what it leaves there is the result. A handler should read the value through AsString or another
// As method, since calling DisplayText or Text on its Sender would raise the event again.
QString TField::DisplayText() const {
    QString text;
    if (OnGetText) {
        OnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    return GetText(true);
}

QString TField::Text() const {
    QString text;
    if (OnGetText) {
        OnGetText(const_cast<TField*>(this), text, false);
        return text;
    }
    return GetText(false);
}

// --- TStringField ------------------------------------------------------------

TStringField::TStringField(TDataSet* dataSet, const TFieldDef& def) : TField(dataSet, def) {}

// Copies the text out of the column, so the result may outlive a change of the rows; CurrentText
// avoids the copy.
QString TStringField::AsString() const {
    const std::int64_t row = Row();
    if (row < 0)
        return {};
    const TColumnData& c = Data();
    return c.IsNull(static_cast<std::size_t>(row))
               ? QString()
               : c.Text(static_cast<std::size_t>(row)).toString();
}

bool TStringField::CurrentText(QStringView& text) const {
    std::size_t row = 0;
    if (!CurrentCell(row))
        return false;
    text = Data().Text(row);
    return true;
}

const TStringField* TStringField::Plain(const TField* field) {
    if (!field)
        return nullptr;
    // Compares the exact class, because a dynamic_cast would also accept a subclass with its own
    // AsString. The null test above is needed, as typeid of a dereferenced null pointer throws.
    const std::type_info& type = typeid(*field);
    return type == typeid(TStringField) || type == typeid(TWideStringField) ||
                   type == typeid(TGuidField)
               ? static_cast<const TStringField*>(field)
               : nullptr;
}

int TStringField::AsInteger() const {
    return StrToInt(AsString());
}
qint64 TStringField::AsLargeInt() const {
    return StrToInt64(AsString());
}
double TStringField::AsFloat() const {
    return StrToFloat(AsString());
}
// Goes by way of a double, so the text has only about 15 significant digits when it reaches
// Currency.
Currency TStringField::AsCurrency() const {
    return Currency::FromDouble(AsFloat());
}
TDateTime TStringField::AsDateTime() const {
    return ISOToDate(AsString());
}
bool TStringField::AsBoolean() const {
    return StrToBool(AsString());
}

Variant TStringField::AsVariant() const {
    // Tested separately because AsString gives an empty text for a null cell too; the variant
    // keeps the two apart.
    if (IsNull())
        return Null();
    return Variant(AsString());
}

// --- TNumericField -----------------------------------------------------------

TNumericField::TNumericField(TDataSet* dataSet, const TFieldDef& def) : TField(dataSet, def) {
    // SetAlignment calls Changed, so creating a numeric field on an open data set reports a layout
    // change.
    SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const QString& mask) {
    // The mask is compiled once here, and GetText reuses it for each cell it formats.
    FDisplayFormat = TFloatFormat(mask);
    Changed();
}

// A fallback that the integer, float and BCD kinds override. A new numeric kind must do so too, or
// its Value and the inherited AsString read as null even for filled cells.
Variant TNumericField::AsVariant() const {
    return Null();
}
bool TNumericField::AsBoolean() const {
    AccessError("Boolean");
}
TDateTime TNumericField::AsDateTime() const {
    AccessError("DateTime");
}

// A null cell gives an empty text before any mask is looked at. Then the mask for the requested
// use applies, and without one the plain text. An integer field holding 2 with DisplayFormat
// "0.00" and no EditFormat formats DisplayText by the mask, while Text gives "2".
QString TNumericField::GetText(bool displayText) const {
    std::size_t row = 0;
    if (!CurrentCell(row))
        return {};
    if (displayText && !FDisplayFormat.IsEmpty())
        return FDisplayFormat.Format(CellValue(row));
    // The edit mask is kept as text and compiled on each call, unlike the display mask.
    if (!displayText && !FEditFormat.isEmpty())
        return TFloatFormat(FEditFormat).Format(CellValue(row));
    return PlainText();
}

// --- TIntegerField -----------------------------------------------------------

TIntegerField::TIntegerField(TDataSet* dataSet, const TFieldDef& def)
    : TNumericField(dataSet, def) {}

// Fetches the active row once and uses it for both the null test and the read. A null cell and a
// stored 0 both give 0; CurrentValue tells them apart.
qint64 TIntegerField::AsLargeInt() const {
    const std::int64_t row = Row();
    if (row < 0)
        return 0;
    const TColumnData& c = Data();
    return c.IsNull(static_cast<std::size_t>(row)) ? 0 : c.Int(static_cast<std::size_t>(row));
}

bool TIntegerField::CurrentValue(qint64& value) const {
    std::size_t row = 0;
    if (!CurrentCell(row))
        return false;
    value = Data().Int(row);
    return true;
}

const TIntegerField* TIntegerField::Plain(const TField* field) {
    if (!field)
        return nullptr;
    // Exact classes again, so each new integer class whose text is the plain decimal number has to
    // be added here.
    const std::type_info& type = typeid(*field);
    return type == typeid(TIntegerField) || type == typeid(TSmallintField) ||
                   type == typeid(TWordField) || type == typeid(TLargeintField)
               ? static_cast<const TIntegerField*>(field)
               : nullptr;
}

// The check matters for 64-bit columns, whose values may not fit an int.
int TIntegerField::AsInteger() const {
    return ToInt32(AsLargeInt(), FieldName());
}
double TIntegerField::AsFloat() const {
    return static_cast<double>(AsLargeInt());
}
Currency TIntegerField::AsCurrency() const {
    return Currency::FromInt(AsLargeInt());
}
QString TIntegerField::AsString() const {
    return IsNull() ? QString() : PlainText();
}
// Prints the 64-bit value itself, so no digit is lost. A mask works on CellValue's double instead,
// where 9007199254740993 becomes 9007199254740992.
QString TIntegerField::PlainText() const {
    return QString::number(AsLargeInt());
}

Variant TIntegerField::AsVariant() const {
    if (IsNull())
        return Null();
    // The declared type, not the object's class, picks the variant: 64 bits for ftLargeint, an int
    // for the rest.
    if (DataType() == ftLargeint)
        return Variant(static_cast<long long>(AsLargeInt()));
    return Variant(static_cast<int>(AsLargeInt()));
}

// --- TFloatField -------------------------------------------------------------

TFloatField::TFloatField(TDataSet* dataSet, const TFieldDef& def) : TNumericField(dataSet, def) {}

double TFloatField::AsFloat() const {
    const std::int64_t row = Row();
    if (row < 0)
        return 0;
    const TColumnData& c = Data();
    return c.IsNull(static_cast<std::size_t>(row)) ? 0 : c.Number(static_cast<std::size_t>(row));
}

bool TFloatField::CurrentValue(double& value) const {
    std::size_t row = 0;
    if (!CurrentCell(row))
        return false;
    value = Data().Number(row);
    return true;
}

const TFloatField* TFloatField::Plain(const TField* field) {
    // TCurrencyField and TFMTBCDField are not accepted, though they derive from this class.
    return field && typeid(*field) == typeid(TFloatField) ? static_cast<const TFloatField*>(field)
                                                          : nullptr;
}

int TFloatField::AsInteger() const {
    // Two checks in turn: 2.5 rounds to 2, while 3e9 passes the 64-bit rounding and is then
    // refused by ToInt32.
    return ToInt32(RoundToInt64(AsFloat()), FieldName());
}
qint64 TFloatField::AsLargeInt() const {
    return RoundToInt64(AsFloat());
}
Currency TFloatField::AsCurrency() const {
    const std::int64_t row = Row();
    // A scaled column already holds the value as a Currency's integer (12.34 as 123400 with four
    // decimals), so it is taken exactly, without a detour through a double. Null cells and a
    // missing record fall through to AsFloat, which gives 0.
    if (row >= 0 && Data().Scaled() && !Data().IsNull(static_cast<std::size_t>(row)))
        return Currency::FromScaled(Data().Int(static_cast<std::size_t>(row)));
    return Currency::FromDouble(AsFloat());
}
QString TFloatField::AsString() const {
    // Without this test a null cell would show as zero, since AsFloat reads it as 0.
    return IsNull() ? QString() : PlainText();
}
QString TFloatField::PlainText() const {
    return FloatToDisplayText(AsFloat());
}

Variant TFloatField::AsVariant() const {
    if (IsNull())
        return Null();
    return Variant(AsFloat());
}

Variant TCurrencyField::AsVariant() const {
    if (IsNull())
        return Null();
    // Uses AsCurrency rather than AsFloat, so the variant is of the Currency kind and a scaled
    // column keeps its exact value.
    return Variant(AsCurrency());
}

// --- TBCDField ---------------------------------------------------------------

TBCDField::TBCDField(TDataSet* dataSet, const TFieldDef& def)
    : TNumericField(dataSet, def), FPrecision(def.Precision) {}

Currency TBCDField::AsCurrency() const {
    const std::int64_t row = Row();
    if (row < 0)
        return {};
    const TColumnData& c = Data();
    if (c.IsNull(static_cast<std::size_t>(row)))
        return {};
    // Scaled columns hand over their integer as it is; others hold a double that FromDouble has to
    // convert.
    if (c.Scaled())
        return Currency::FromScaled(c.Int(static_cast<std::size_t>(row)));
    return Currency::FromDouble(c.Real(static_cast<std::size_t>(row)));
}

double TBCDField::AsFloat() const {
    const std::int64_t row = Row();
    if (row < 0 || Data().IsNull(static_cast<std::size_t>(row)))
        return 0;
    return BcdValue(Data().Number(static_cast<std::size_t>(row)));
}
// Applies the same four-decimal step as AsFloat, so masked text and numeric value agree. GetText
// has already ruled out a null cell.
double TBCDField::CellValue(std::size_t row) const {
    return BcdValue(Data().Number(row));
}
qint64 TBCDField::AsLargeInt() const {
    return RoundToInt64(AsFloat());
}
int TBCDField::AsInteger() const {
    return ToInt32(AsLargeInt(), FieldName());
}
QString TBCDField::AsString() const {
    return IsNull() ? QString() : PlainText();
}
QString TBCDField::PlainText() const {
    const double v = AsFloat();
    // AsCurrency may only be called once the value is known to fit. 1e15 does not, so it is
    // printed from its double.
    return FitsCurrency(v) ? WithLocaleDecimal(AsCurrency().ToString()) : FloatToDisplayText(v);
}

Variant TBCDField::AsVariant() const {
    if (IsNull())
        return Null();
    const double v = AsFloat();
    // The kind of the variant can differ from row to row: Currency where the value fits, otherwise
    // double. Callers must accept both.
    return FitsCurrency(v) ? Variant(AsCurrency()) : Variant(v);
}

// --- TBooleanField -----------------------------------------------------------

TBooleanField::TBooleanField(TDataSet* dataSet, const TFieldDef& def) : TField(dataSet, def) {}

bool TBooleanField::AsBoolean() const {
    const std::int64_t row = Row();
    if (row < 0)
        return false;
    const TColumnData& c = Data();
    // A null cell reads as false; only IsNull, AsString or AsVariant tells it from a stored false.
    return !c.IsNull(static_cast<std::size_t>(row)) && c.Bool(static_cast<std::size_t>(row));
}

QString TBooleanField::AsString() const {
    if (IsNull())
        return {};
    return AsBoolean() ? FTrue : FFalse;
}

int TBooleanField::AsInteger() const {
    AccessError("Integer");
}

Variant TBooleanField::AsVariant() const {
    if (IsNull())
        return Null();
    return Variant(AsBoolean());
}

void TBooleanField::SetDisplayValues(const QString& values) {
    // Splits at the first semicolon: "Yes;No" has it at 3, giving "Yes" and "No", and "A;B;C"
    // gives "A" and "B;C". Without a semicolon the whole text stands for true, and false shows as
    // empty, just like null.
    const qsizetype semi = values.indexOf(u';');
    if (semi < 0 && values.isEmpty())
        throw EDatabaseError(
            QStringLiteral("'%1' is not a valid Boolean display value").arg(values));
    // Assigned only after the check, so a refused value leaves the previous texts in place.
    FDisplayValues = values;
    FTrue = semi < 0 ? values : values.left(semi);
    FFalse = semi < 0 ? QString() : values.mid(semi + 1);
    Changed();
}

// --- TDateTimeField ----------------------------------------------------------

TDateTimeField::TDateTimeField(TDataSet* dataSet, const TFieldDef& def) : TField(dataSet, def) {
    SetDisplayWidth(18);
}

void TDateTimeField::SetDisplayFormat(const QString& format) {
    FDisplayFormat = format;
    Changed();
}

// A null cell gives 0, which is also a valid date-time; CurrentValue tells the two apart.
TDateTime TDateTimeField::AsDateTime() const {
    const std::int64_t row = Row();
    if (row < 0)
        return 0;
    const TColumnData& c = Data();
    return c.IsNull(static_cast<std::size_t>(row)) ? 0 : c.Real(static_cast<std::size_t>(row));
}

double TDateTimeField::AsFloat() const {
    return AsDateTime();
}
// Ignores DisplayFormat: only DisplayText applies it, through GetText.
QString TDateTimeField::AsString() const {
    return IsNull() ? QString() : DefaultText(AsDateTime());
}

Variant TDateTimeField::AsVariant() const {
    if (IsNull())
        return Null();
    // The value is a plain number, so FromDate is needed to mark the variant as a date.
    return Variant::FromDate(AsDateTime());
}

bool TDateTimeField::CurrentValue(TDateTime& value) const {
    std::size_t row = 0;
    if (!CurrentCell(row))
        return false;
    value = Data().Real(row);
    return true;
}

const TDateTimeField* TDateTimeField::Plain(const TField* field) {
    // TDateField and TTimeField are left out because they override DefaultText and so do not give
    // the DateTimeToStr text.
    return field && typeid(*field) == typeid(TDateTimeField)
               ? static_cast<const TDateTimeField*>(field)
               : nullptr;
}

QString TDateTimeField::DefaultText(TDateTime value) const {
    return DateTimeToStr(value);
}

QString TDateTimeField::GetText(bool displayText) const {
    std::size_t row = 0;
    if (!CurrentCell(row))
        return {};
    const TDateTime value = Data().Real(row);
    if (displayText && !FDisplayFormat.isEmpty())
        return FormatDateTime(FDisplayFormat, value);
    // A virtual call, which lets the date and time kinds differ only in their default text. The
    // edit text comes this way even when a DisplayFormat is set.
    return DefaultText(value);
}

QString TDateField::DefaultText(TDateTime value) const {
    return DateToISO(value);
}

QString TTimeField::DefaultText(TDateTime value) const {
    // "nn" is the minutes here; milliseconds are not shown.
    return FormatDateTime(QStringLiteral("hh:nn:ss"), value);
}

// --- TBytesField -------------------------------------------------------------

QString TBytesField::AsString() const {
    const std::int64_t row = Row();
    if (row < 0 || Data().IsNull(static_cast<std::size_t>(row)))
        return {};
    // Two lower-case digits per byte: the bytes 10 and 255 give "0aff".
    return QString::fromLatin1(Data().Bytes(static_cast<std::size_t>(row)).toHex());
}

Variant TBytesField::AsVariant() const {
    if (IsNull())
        return Null();
    // The variant carries the hexadecimal text too, not the raw bytes.
    return Variant(AsString());
}

// --- FormatDateTime ----------------------------------------------------------

QString FormatDateTime(const QString& format, TDateTime value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    QString out;
    // Decides whether a short "m" run means minutes or the month. Spaces and colons after an hour
    // leave it set, and so does quoted text; other literal characters clear it. At 14:05, "hh:mm"
    // gives "14:05", while "hh-mm" gives "14-" and the month.
    bool afterHour = false;
    const auto pad = [](int v, int width) {
        return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        // Collects equal letters without regard to case, so "YYYY" works like "yyyy". The length
        // of the run selects the form.
        while (i + run < format.size() && format[i + run].toLower() == c.toLower())
            ++run;
        const QChar l = c.toLower();
        if (c == u'\'' || c == u'"') {
            // Quoted text is copied up to the next mark of the same kind, or to the end of the
            // format when none follows. A doubled mark is no escape, so a quote character has to
            // be enclosed in the other kind.
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            // For an unclosed quote this lies one past the end, which the loop condition accepts
            // as finished.
            i = stop + 1;
            continue;
        }
        if (l == u'y') {
            // For 2024, one or two letters give "24" and three or more give "2024".
            out += run <= 2 ? pad(y % 100, 2) : pad(y, 4);
        } else if (l == u'm') {
            // Only one or two letters can mean minutes; "mmm" and "mmmm" are month names even
            // after an hour. The names come from the default QLocale.
            if (afterHour && run <= 2)
                out += run == 2 ? pad(mi, 2) : QString::number(mi);
            else if (run >= 4)
                out += QLocale().monthName(mo, QLocale::LongFormat);
            else if (run == 3)
                out += QLocale().monthName(mo, QLocale::ShortFormat);
            else
                out += run == 2 ? pad(mo, 2) : QString::number(mo);
            // One hour claims one "m" run: in "hh:mm mm" the second run is the month.
            afterHour = false;
        } else if (l == u'd') {
            if (run >= 4)
                out += QLocale().dayName(QDate(y, mo, d).dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += QLocale().dayName(QDate(y, mo, d).dayOfWeek(), QLocale::ShortFormat);
            else
                out += run == 2 ? pad(d, 2) : QString::number(d);
        } else if (l == u'h') {
            out += run >= 2 ? pad(h, 2) : QString::number(h);
            afterHour = true;
            i += run;
            continue;
        } else if (l == u'n') {
            out += run >= 2 ? pad(mi, 2) : QString::number(mi);
        } else if (l == u's') {
            out += run >= 2 ? pad(s, 2) : QString::number(s);
        } else if (l == u'z') {
            // Pads only from three letters on: 7 milliseconds give "007" with "zzz" and "7" with
            // "z".
            out += run >= 3 ? pad(ms, 3) : QString::number(ms);
        } else {
            // Copies from the format itself, not from the lowered letter, so literals keep their
            // case.
            out += format.mid(i, run);
            if (!c.isSpace() && c != u':')
                afterHour = false;
            i += run;
            continue;
        }
        i += run;
    }
    return out;
}

// --- TFields -----------------------------------------------------------------

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[static_cast<std::size_t>(index)].get();
}

void TFields::Renew() {
    // One counter shared by all data sets, atomic so that lists renewed on different threads still
    // get different numbers. Counting starts at 1, which leaves 0 for a list never renewed.
    static std::atomic<quint64> last{0};
    FGeneration = ++last;
}

// A linear search without regard to case; with duplicate names only the first field can be found
// this way.
TField* TFields::FindField(const QString& name) const {
    for (const auto& f : FItems)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// Compares object identity, not names: a field of the same name from another data set gives -1.
int TFields::IndexOf(const TField* field) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == field)
            return static_cast<int>(i);
    return -1;
}
