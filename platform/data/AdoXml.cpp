#include "AdoXml.h"

#include "AdoXmlWriter.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// --- names -----------------------------------------------------------------

std::string_view LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && LocalName(n.name()) == local)
            return n;
    return {};
}

pugi::xml_attribute Attr(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (LocalName(a.name()) == local)
            return a;
    return {};
}

// Names and texts of the document. A U+FEFF at the start is a character of
// the text (QString::fromUtf8 would drop it as a byte-order mark).
QString Text(const char* utf8) {
    static QStringDecoder decoder(QStringConverter::Utf8,
                                  QStringConverter::Flag::Stateless |
                                      QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8));
}

[[noreturn]] void Fail(const QString& what) {
    throw EAdoXmlError(QStringLiteral("ADO XML: %1").arg(what));
}

bool ReadFlag(std::string_view t, bool& value) {
    if (t == "true" || t == "True" || t == "TRUE" || t == "1" || t == "-1") {
        value = true;
        return true;
    }
    if (t == "false" || t == "False" || t == "FALSE" || t == "0") {
        value = false;
        return true;
    }
    return false;
}

// --- values ----------------------------------------------------------------

std::string_view Trimmed(const char* text) {
    std::string_view v(text);
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ')
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.remove_suffix(1);
    return v;
}

bool ParseInt(std::string_view v, std::int64_t& out) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty();
}

bool ParseUInt64(std::string_view v, std::int64_t& out) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    std::uint64_t u = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), u);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty() ||
        u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    out = static_cast<std::int64_t>(u);
    return true;
}

bool ParseReal(std::string_view v, double& out) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty();
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kDay0 = -25569; // 1899-12-30 counted from 1970-01-01

bool Digits(std::string_view v, std::size_t at, std::size_t count, int& out) {
    if (at + count > v.size())
        return false;
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = v[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

bool ParseDatePart(std::string_view v, std::int64_t& days) {
    int y = 0, m = 0, d = 0;
    if (v.size() < 10 || v[4] != '-' || v[7] != '-' || !Digits(v, 0, 4, y) || !Digits(v, 5, 2, m) ||
        !Digits(v, 8, 2, d))
        return false;
    static constexpr int kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kMonth[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kDay0;
    return true;
}

// "hh:mm[:ss[.fff...]]" as a fraction of a day.
bool ParseTimePart(std::string_view v, double& fraction) {
    int h = 0, mi = 0, s = 0;
    if (v.size() < 5 || v[2] != ':' || !Digits(v, 0, 2, h) || !Digits(v, 3, 2, mi))
        return false;
    std::size_t at = 5;
    double ms = 0;
    if (at < v.size()) {
        if (v[at] != ':' || !Digits(v, at + 1, 2, s))
            return false;
        at += 3;
        if (at < v.size()) {
            if (v[at] != '.')
                return false;
            double scale = 100;
            ++at;
            if (at >= v.size())
                return false;
            for (; at < v.size(); ++at) {
                if (v[at] < '0' || v[at] > '9')
                    return false;
                ms += (v[at] - '0') * scale;
                scale /= 10;
            }
            ms = std::round(ms);
        }
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    fraction = ((h * 3600.0 + mi * 60.0 + s) * 1000.0 + ms) / 86400000.0;
    return fraction < 1;
}

double Compose(std::int64_t days, double fraction) {
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool ParseDateTime(std::string_view v, double& out) {
    std::int64_t days = 0;
    if (!ParseDatePart(v.substr(0, std::min<std::size_t>(v.size(), 10)), days))
        return false;
    double fraction = 0;
    if (v.size() > 10) {
        if ((v[10] != 'T' && v[10] != ' ') || !ParseTimePart(v.substr(11), fraction))
            return false;
    }
    out = Compose(days, fraction);
    return true;
}

bool HexValue(char c, int& v) {
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return false;
    return true;
}

// --- schema ----------------------------------------------------------------

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

DataTypeEnum TypeFromSchema(const QString& column, std::string_view dt, std::string_view db,
                            bool fixed, bool isLong) {
    const auto is = [&](const char* s) {
        return dt == s;
    };
    if (is("i1"))
        return adTinyInt;
    if (is("i2"))
        return adSmallInt;
    if (is("i4") || is("int"))
        return adInteger;
    if (is("i8"))
        return adBigInt;
    if (is("ui1"))
        return adUnsignedTinyInt;
    if (is("ui2"))
        return adUnsignedSmallInt;
    if (is("ui4"))
        return adUnsignedInt;
    if (is("ui8"))
        return adUnsignedBigInt;
    if (is("r4"))
        return adSingle;
    if (is("r8") || is("float"))
        return adDouble;
    if (is("number") || is("fixed.14.4")) {
        if (db == "currency" || is("fixed.14.4"))
            return adCurrency;
        if (db == "decimal")
            return adDecimal;
        if (db == "varnumeric")
            return adVarNumeric;
        return adNumeric;
    }
    if (is("boolean"))
        return adBoolean;
    if (is("string") || is("char") || dt.empty()) {
        if (db == "str")
            return isLong ? adLongVarChar : (fixed ? adChar : adVarChar);
        if (db == "bstr")
            return adBSTR;
        return isLong ? adLongVarWChar : (fixed || is("char") ? adWChar : adVarWChar);
    }
    if (is("dateTime") || is("dateTime.tz")) {
        if (db == "variantdate")
            return adDate;
        return adDBTimeStamp;
    }
    if (is("date"))
        return adDBDate;
    if (is("time") || is("time.tz"))
        return adDBTime;
    if (is("uuid"))
        return adGUID;
    if (is("bin.hex") || is("bin.base64"))
        return isLong ? adLongVarBinary : (fixed ? adBinary : adVarBinary);
    Fail(QStringLiteral("column '%1' has the unknown data type '%2'")
             .arg(column, QString::fromUtf8(dt.data(), static_cast<qsizetype>(dt.size()))));
}

void IntegerRange(DataTypeEnum type, std::int64_t& lo, std::int64_t& hi) {
    switch (type) {
    case adTinyInt:
        lo = -128, hi = 127;
        break;
    case adSmallInt:
        lo = -32768, hi = 32767;
        break;
    case adInteger:
        lo = std::numeric_limits<std::int32_t>::min(),
        hi = std::numeric_limits<std::int32_t>::max();
        break;
    case adUnsignedTinyInt:
        lo = 0, hi = 255;
        break;
    case adUnsignedSmallInt:
        lo = 0, hi = 65535;
        break;
    case adUnsignedInt:
        lo = 0, hi = std::numeric_limits<std::uint32_t>::max();
        break;
    case adUnsignedBigInt:
        lo = 0, hi = kI64Max;
        break;
    default:
        lo = kI64Min, hi = kI64Max;
        break;
    }
}

// A value reader per column: parses one attribute text into the column.
struct ColumnReader {
    std::string XmlName;
    int Index = 0;
    TColumnStorage Storage = TColumnStorage::Text;
    DataTypeEnum Type = adVarWChar;
    std::int64_t Lo = 0, Hi = 0;
    bool BinBase64 = false;
    std::size_t LastRow = 0; // 1 + the row that last set it
};

const char* TypeName(DataTypeEnum type) {
    switch (StorageOfType(type)) {
    case TColumnStorage::Integer:
        return "integer";
    case TColumnStorage::Float:
        return "number";
    case TColumnStorage::Date:
        return type == adDBDate ? "date" : (type == adDBTime ? "time" : "date and time");
    case TColumnStorage::Boolean:
        return "Boolean";
    case TColumnStorage::Text:
        return "text";
    case TColumnStorage::Binary:
        return "hexadecimal binary";
    }
    return "value";
}

class Reader {
public:
    std::shared_ptr<RowStore> Read(const pugi::xml_document& doc);

private:
    void ReadSchema(pugi::xml_node elementType);
    void ReadValue(ColumnReader& c, const char* text, std::size_t rowNumber);
    [[noreturn]] void BadValue(const ColumnReader& c, const char* text, std::size_t rowNumber);

    std::shared_ptr<RowStore> FStore = std::make_shared<RowStore>();
    std::vector<ColumnReader> FColumns;
    std::unordered_map<std::string_view, std::size_t> FByName;
};

void Reader::ReadSchema(pugi::xml_node elementType) {
    struct Pending {
        TColumnInfo Info;
        std::string XmlName;
        int Number;
        bool Base64;
    };
    std::vector<Pending> pending;
    int order = 0;
    for (pugi::xml_node a = elementType.first_child(); a; a = a.next_sibling()) {
        if (a.type() != pugi::node_element || LocalName(a.name()) != "AttributeType")
            continue;
        ++order;
        const pugi::xml_attribute nameAttr = Attr(a, "name");
        if (!nameAttr || !*nameAttr.value())
            Fail(QStringLiteral("column %1 of the schema has no name").arg(order));
        const pugi::xml_node dtNode = Child(a, "datatype");
        // A schema attribute may sit on the AttributeType or on its datatype.
        const auto get = [&](std::string_view local) {
            pugi::xml_attribute x = Attr(a, local);
            if (!x && dtNode)
                x = Attr(dtNode, local);
            return x;
        };
        const auto flag = [&](std::string_view local, bool def) {
            const pugi::xml_attribute x = get(local);
            bool v = def;
            if (x && !ReadFlag(x.value(), v))
                Fail(QStringLiteral("column '%1': attribute '%2' has the value '%3', not true "
                                    "or false")
                         .arg(Text(nameAttr.value()), Text(x.name()), Text(x.value())));
            return v;
        };
        const auto number = [&](std::string_view local) {
            const pugi::xml_attribute x = get(local);
            std::int64_t v = 0;
            if (x && !ParseInt(Trimmed(x.value()), v))
                Fail(QStringLiteral("column '%1': attribute '%2' has the value '%3', not a "
                                    "number")
                         .arg(Text(nameAttr.value()), Text(x.name()), Text(x.value())));
            return static_cast<int>(std::clamp<std::int64_t>(v, -1, 1 << 30));
        };
        Pending p;
        p.XmlName = nameAttr.value();
        p.Info.XmlName = Text(nameAttr.value());
        // rs:name (a prefixed "name") gives the field name when present.
        QString fieldName = p.Info.XmlName;
        for (pugi::xml_attribute x = a.first_attribute(); x; x = x.next_attribute())
            if (std::strchr(x.name(), ':') && LocalName(x.name()) == "name" && *x.value())
                fieldName = Text(x.value());
        p.Info.Name = fieldName;
        p.Number = get("number") ? number("number") : order;
        const bool fixed = flag("fixedlength", false);
        const bool isLong = flag("long", false);
        const pugi::xml_attribute dt = get("type");
        const pugi::xml_attribute db = get("dbtype");
        const std::string_view dtType = dt ? std::string_view(dt.value()) : std::string_view();
        p.Info.Type =
            TypeFromSchema(fieldName, dtType,
                           db ? std::string_view(db.value()) : std::string_view(), fixed, isLong);
        p.Base64 = dtType == "bin.base64";
        p.Info.DefinedSize = number("maxLength");
        p.Info.Precision = number("precision");
        p.Info.NumericScale = number("scale");
        FieldAttributeEnum attrs = 0;
        if (flag("nullable", false))
            attrs |= adFldIsNullable;
        if (flag("maybenull", true))
            attrs |= adFldMayBeNull;
        if (flag("writeunknown", false))
            attrs |= adFldUnknownUpdatable;
        if (flag("write", false))
            attrs |= adFldUpdatable;
        if (fixed)
            attrs |= adFldFixed;
        if (isLong)
            attrs |= adFldLong;
        if (flag("rowid", false))
            attrs |= adFldRowID;
        p.Info.KeyColumn = flag("keycolumn", false);
        if (p.Info.KeyColumn)
            attrs |= adFldKeyColumn;
        if (flag("hidden", false))
            attrs |= adFldHidden;
        p.Info.Attributes = attrs;
        p.Info.AutoIncrement = flag("autoincrement", false);
        if (const auto x = get("basecatalog"))
            p.Info.BaseCatalog = Text(x.value());
        if (const auto x = get("baseschema"))
            p.Info.BaseSchema = Text(x.value());
        if (const auto x = get("basetable"))
            p.Info.BaseTable = Text(x.value());
        if (const auto x = get("basecolumn"))
            p.Info.BaseColumn = Text(x.value());
        pending.push_back(std::move(p));
    }
    if (pending.empty())
        Fail(QStringLiteral("the rowset schema declares no columns"));
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& x, const Pending& y) { return x.Number < y.Number; });
    FColumns.reserve(pending.size());
    for (Pending& p : pending) {
        if (FStore->IndexOf(p.Info.Name) >= 0)
            Fail(QStringLiteral("the schema declares the column '%1' twice").arg(p.Info.Name));
        ColumnReader c;
        c.Index = FStore->AddColumn(p.Info);
        c.XmlName = std::move(p.XmlName);
        c.Type = p.Info.Type;
        c.Storage = StorageOfType(c.Type);
        c.BinBase64 = p.Base64;
        IntegerRange(c.Type, c.Lo, c.Hi);
        FColumns.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (!FByName.emplace(FColumns[i].XmlName, i).second)
            Fail(QStringLiteral("the schema declares the attribute '%1' twice")
                     .arg(Text(FColumns[i].XmlName.c_str())));
}

void Reader::BadValue(const ColumnReader& c, const char* text, std::size_t rowNumber) {
    Fail(QStringLiteral("row %1, column '%2': the value '%3' is not a valid %4")
             .arg(rowNumber)
             .arg(FStore->Info(c.Index).Name, Text(text), QLatin1String(TypeName(c.Type))));
}

void Reader::ReadValue(ColumnReader& c, const char* text, std::size_t rowNumber) {
    TColumnData& col = FStore->Column(c.Index);
    switch (c.Storage) {
    case TColumnStorage::Integer: {
        std::int64_t v = 0;
        const std::string_view t = Trimmed(text);
        const bool ok = c.Type == adUnsignedBigInt ? ParseUInt64(t, v) : ParseInt(t, v);
        if (!ok || v < c.Lo || v > c.Hi)
            BadValue(c, text, rowNumber);
        col.AppendInt(v);
        break;
    }
    case TColumnStorage::Float: {
        double v = 0;
        if (!ParseReal(Trimmed(text), v))
            BadValue(c, text, rowNumber);
        if (c.Type == adCurrency) {
            // Only what a Currency holds: the field reads the value as one.
            try {
                (void)Currency::FromDouble(v);
            } catch (const EVariantError&) {
                BadValue(c, text, rowNumber);
            }
        }
        col.AppendReal(v);
        break;
    }
    case TColumnStorage::Date: {
        double v = 0;
        const std::string_view t = Trimmed(text);
        bool ok = false;
        if (c.Type == adDBTime) {
            ok = ParseTimePart(t, v);
        } else {
            ok = ParseDateTime(t, v);
        }
        if (!ok)
            BadValue(c, text, rowNumber);
        col.AppendReal(v);
        break;
    }
    case TColumnStorage::Boolean: {
        bool v = false;
        if (!ReadFlag(Trimmed(text), v))
            BadValue(c, text, rowNumber);
        col.AppendBool(v);
        break;
    }
    case TColumnStorage::Text:
        col.AppendUtf8(text, std::strlen(text));
        break;
    case TColumnStorage::Binary: {
        if (c.BinBase64) {
            const QByteArray in(text);
            const auto decoded =
                QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                BadValue(c, text, rowNumber);
            col.AppendBytes(decoded.decoded.constData(),
                            static_cast<std::size_t>(decoded.decoded.size()));
            break;
        }
        const std::size_t n = std::strlen(text);
        if (n % 2 != 0)
            BadValue(c, text, rowNumber);
        std::string bytes(n / 2, '\0');
        for (std::size_t i = 0; i < n; i += 2) {
            int hi = 0, lo = 0;
            if (!HexValue(text[i], hi) || !HexValue(text[i + 1], lo))
                BadValue(c, text, rowNumber);
            bytes[i / 2] = static_cast<char>(hi * 16 + lo);
        }
        col.AppendBytes(bytes.data(), bytes.size());
        break;
    }
    }
}

std::shared_ptr<RowStore> Reader::Read(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    if (!root)
        Fail(QStringLiteral("the document has no root element"));
    const pugi::xml_node schema = Child(root, "Schema");
    if (!schema)
        Fail(QStringLiteral("the document has no rowset schema (s:Schema)"));
    pugi::xml_node elementType;
    for (pugi::xml_node n = schema.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && LocalName(n.name()) == "ElementType" &&
            std::string_view(Attr(n, "name").value()) == "row")
            elementType = n;
    if (!elementType)
        Fail(QStringLiteral("the rowset schema has no row element type (s:ElementType "
                            "name='row')"));
    ReadSchema(elementType);

    const pugi::xml_node data = Child(root, "data");
    // Row containers: rs:data itself and any rs:insert inside it.
    std::vector<pugi::xml_node> containers;
    if (data) {
        containers.push_back(data);
        for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element && LocalName(n.name()) == "insert")
                containers.push_back(n);
    }
    std::size_t rows = 0;
    for (pugi::xml_node box : containers)
        for (pugi::xml_node n = box.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element && LocalName(n.name()) == "row")
                ++rows;
    FStore->Reserve(rows);

    std::size_t rowNumber = 0;
    const std::size_t columnCount = FColumns.size();
    for (pugi::xml_node box : containers) {
        for (pugi::xml_node n = box.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || LocalName(n.name()) != "row")
                continue;
            ++rowNumber;
            std::size_t expect = 0;
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const char* name = a.name();
                std::size_t index = expect;
                if (index >= columnCount || std::strcmp(FColumns[index].XmlName.c_str(), name)) {
                    const auto it = FByName.find(std::string_view(name));
                    if (it == FByName.end())
                        Fail(QStringLiteral("row %1: the attribute '%2' (value '%3') belongs to "
                                            "no column of the schema")
                                 .arg(rowNumber)
                                 .arg(Text(name), Text(a.value())));
                    index = it->second;
                }
                ColumnReader& c = FColumns[index];
                if (c.LastRow == rowNumber)
                    Fail(QStringLiteral("row %1: column '%2' has two values")
                             .arg(rowNumber)
                             .arg(FStore->Info(c.Index).Name));
                c.LastRow = rowNumber;
                ReadValue(c, a.value(), rowNumber);
                expect = index + 1;
            }
            for (ColumnReader& c : FColumns)
                if (c.LastRow != rowNumber)
                    FStore->Column(c.Index).AppendNull();
        }
    }
    FStore->CommitRows();
    FStore->ShrinkToFit();
    return FStore;
}

constexpr unsigned kParseOptions = pugi::parse_default;

std::shared_ptr<RowStore> ReadDocument(const pugi::xml_document& doc,
                                       const pugi::xml_parse_result& result) {
    if (!result)
        Fail(QStringLiteral("the text is not a well-formed XML document (%1 at offset %2)")
                 .arg(QLatin1String(result.description()))
                 .arg(result.offset));
    return Reader().Read(doc);
}

} // namespace

namespace AdoXml {

std::shared_ptr<RowStore> ReadRows(const char* utf8, std::size_t size) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(utf8, size, kParseOptions, pugi::encoding_utf8);
    return ReadDocument(doc, result);
}

std::shared_ptr<RowStore> ReadRows(const QString& xml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(xml.utf16(), static_cast<std::size_t>(xml.size()) * sizeof(char16_t),
                        kParseOptions, pugi::encoding_utf16);
    return ReadDocument(doc, result);
}

RecordsetPtr Read(const QString& xml) {
    return Recordset::Create(ReadRows(xml));
}

RecordsetPtr Read(const QByteArray& utf8) {
    return Recordset::Create(ReadRows(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

RecordsetPtr ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read the file '%1': %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()), kParseOptions);
    return Recordset::Create(ReadDocument(doc, result));
}

QByteArray Write(const Recordset& recordset) {
    return WriteRows(recordset.Rows(), recordset.View());
}

QString WriteText(const Recordset& recordset) {
    return QString::fromUtf8(Write(recordset));
}

} // namespace AdoXml
