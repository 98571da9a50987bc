#include "AdoXml.h"

#include "AdoXmlWriter.h"

#include <QFile>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/DateUtils.h"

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

// A currency text as its amount scaled by 10000, exactly: [+-]digits[.digits]
// with four decimals kept and the fifth rounding half away from zero (an
// exponent form goes through a double); false beyond the Currency range.
bool ParseCurrencyText(std::string_view v, std::int64_t& out) {
    constexpr std::uint64_t kMaxUnits = 922337203685477ULL;
    constexpr std::uint64_t kMaxPositive = 9223372036854775807ULL;
    if (v.find_first_of("eE") != std::string_view::npos) {
        double d = 0;
        if (!ParseReal(v, d) || !std::isfinite(d))
            return false;
        const double scaled = std::round(d * 10000.0);
        if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
            return false;
        out = static_cast<std::int64_t>(scaled);
        return true;
    }
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    std::uint64_t units = 0, fraction = 0;
    int decimals = 0;
    bool digits = false, roundUp = false;
    std::size_t i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        units = units * 10 + static_cast<unsigned>(v[i] - '0');
        if (units > kMaxUnits)
            return false;
        digits = true;
    }
    if (i < v.size() && v[i] == '.') {
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++decimals) {
            if (decimals < 4)
                fraction = fraction * 10 + static_cast<unsigned>(v[i] - '0');
            else if (decimals == 4)
                roundUp = v[i] >= '5';
            digits = true;
        }
    }
    if (!digits || i != v.size())
        return false;
    for (int d = decimals; d < 4; ++d)
        fraction *= 10;
    const std::uint64_t magnitude = units * 10000 + fraction + (roundUp ? 1 : 0);
    if (magnitude > kMaxPositive + (negative ? 1 : 0))
        return false;
    out =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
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
        return db == "currency" ? adCurrency : adBigInt;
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
    if (type == adCurrency)
        return "number";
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
    // The columns of the schema of the root element `root`.
    void ReadSchemaOf(pugi::xml_node root);
    void ReadRowsFrom(pugi::xml_node first, bool inData);
    std::size_t RowCount() const { return FRowNumber; }
    void Reserve(std::size_t rows) { FStore->Reserve(rows); }
    std::shared_ptr<RowStore> Finish();

private:
    void ReadSchema(pugi::xml_node elementType);
    void ReadRow(pugi::xml_node row);
    void ReadValue(ColumnReader& c, const char* text, std::size_t rowNumber);
    [[noreturn]] void BadValue(const ColumnReader& c, const char* text, std::size_t rowNumber);

    std::shared_ptr<RowStore> FStore = std::make_shared<RowStore>();
    std::vector<ColumnReader> FColumns;
    std::unordered_map<std::string_view, std::size_t> FByName;
    std::size_t FRowNumber = 0;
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
        const bool ok = c.Type == adCurrency         ? ParseCurrencyText(t, v)
                        : c.Type == adUnsignedBigInt ? ParseUInt64(t, v)
                                                     : ParseInt(t, v);
        if (!ok || v < c.Lo || v > c.Hi)
            BadValue(c, text, rowNumber);
        col.AppendInt(v);
        break;
    }
    case TColumnStorage::Float: {
        double v = 0;
        if (!ParseReal(Trimmed(text), v))
            BadValue(c, text, rowNumber);
        col.AppendReal(v);
        break;
    }
    case TColumnStorage::Date: {
        double v = 0;
        const std::string_view t = Trimmed(text);
        bool ok = false;
        if (c.Type == adDBTime) {
            // A time of day: one that rounds up to midnight is none.
            qint64 ms = 0;
            ok = ParseISOTime(t, ms) && ms < MSecsPerDay;
            v = static_cast<double>(ms) / MSecsPerDay;
        } else {
            ok = ParseISODateTime(t, v);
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

void Reader::ReadSchemaOf(pugi::xml_node root) {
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
}

void Reader::ReadRow(pugi::xml_node n) {
    const std::size_t rowNumber = ++FRowNumber;
    const std::size_t columnCount = FColumns.size();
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

// The rows among `first` and its following siblings: z:row elements of
// rs:data, of an rs:insert and of an rs:update (its current values; the
// rs:original inside holds the values before); an rs:delete's rows are gone.
void Reader::ReadRowsFrom(pugi::xml_node first, bool inData) {
    for (pugi::xml_node n = first; n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const std::string_view local = LocalName(n.name());
        if (local == "row")
            ReadRow(n);
        else if (inData && (local == "insert" || local == "update"))
            ReadRowsFrom(n.first_child(), false);
    }
}

std::shared_ptr<RowStore> Reader::Finish() {
    FStore->CommitRows();
    FStore->ShrinkToFit();
    return FStore;
}

// --- the streaming pass ----------------------------------------------------
//
// The document is read in pieces that pugixml parses one at a time, in
// document order, so that only a bounded slice of the rows is ever held as
// a parsed tree:
// - the head: from the start to the end of rs:data's start tag, parsed as a
//   document with end tags for the elements still open appended; it holds
//   the prologue and the schema;
// - the rows: slices of rs:data's content cut in front of a row element,
//   each parsed inside a start and end tag of rs:data;
// - the tail: from rs:data's end tag to the end, parsed after start tags of
//   the elements open there.
// Together the pieces are the whole document, each parsed with the same
// grammar, so what is not well-formed is refused as a whole parse would
// refuse it. Cuts are first sought cheaply (the text "<z:row" after about
// a slice's worth of bytes); a slice that does not parse (the cut fell into
// a comment, a CDATA section, an attribute or an open element) is cut again
// by a scanner that follows the markup exactly. Errors of the rows' values
// found before the end wait until every piece has been parsed, so that a
// document that is not XML is always refused as such.

constexpr std::size_t kSliceBytes = std::size_t(1) << 20;
constexpr int kMaxDepth = 1000;
// The longest start tag (a row with its values) read.
constexpr std::size_t kMaxTagBytes = std::size_t(16) << 20;

// Where the document is not XML: the parser's reason and the offset.
struct TXmlFault {
    std::size_t Offset;
    QString Reason;
    bool Bound = false; // a bound of the reader, not a fault of the grammar
};

[[noreturn]] void DepthFault(std::size_t offset) {
    throw TXmlFault{
        offset, QStringLiteral("elements are nested deeper than %1 levels").arg(kMaxDepth), true};
}

[[noreturn]] void XmlFault(const pugi::xml_parse_result& result, std::size_t offset) {
    throw TXmlFault{offset, QLatin1String(result.description())};
}

// One token of the markup: what the exact scanner needs to keep the depth.
struct TToken {
    enum TKind { Text, StartTag, EndTag, Other, Eof, Broken } Kind = Eof;
    std::size_t End = 0;
    std::string_view Name;
    bool Empty = false;
};

class TScanner {
public:
    TScanner(const char* bytes, std::size_t size) : FBytes(bytes), FSize(size) {}

    TToken Next(std::size_t at) const {
        TToken t;
        if (at >= FSize)
            return t;
        const char* b = FBytes;
        if (b[at] != '<') {
            const void* lt = std::memchr(b + at, '<', FSize - at);
            t.Kind = TToken::Text;
            t.End = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - b) : FSize;
            return t;
        }
        const std::string_view rest(b + at, FSize - at);
        const auto until = [&](std::string_view end, std::size_t from) {
            const std::size_t found = rest.find(end, from);
            if (found == std::string_view::npos) {
                t.Kind = TToken::Broken;
                t.End = FSize;
            } else {
                t.Kind = TToken::Other;
                t.End = at + found + end.size();
            }
            return t;
        };
        if (rest.starts_with("<!--"))
            return until("-->", 4);
        if (rest.starts_with("<![CDATA["))
            return until("]]>", 9);
        if (rest.starts_with("<?"))
            return until("?>", 2);
        if (rest.starts_with("<!")) {
            // A declaration: '>' outside quotes and brackets ends it.
            int brackets = 0;
            for (std::size_t i = 2; i < rest.size(); ++i) {
                const char c = rest[i];
                if (c == '"' || c == '\'') {
                    const std::size_t close = rest.find(c, i + 1);
                    if (close == std::string_view::npos)
                        break;
                    i = close;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    t.Kind = TToken::Other;
                    t.End = at + i + 1;
                    return t;
                }
            }
            t.Kind = TToken::Broken;
            t.End = FSize;
            return t;
        }
        const bool end = rest.starts_with("</");
        std::size_t i = end ? 2 : 1;
        const std::size_t nameStart = i;
        while (i < rest.size() && !IsBlank(rest[i]) && rest[i] != '>' && rest[i] != '/')
            ++i;
        t.Name = rest.substr(nameStart, i - nameStart);
        for (; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '"' || c == '\'') {
                const std::size_t close = rest.find(c, i + 1);
                if (close == std::string_view::npos)
                    break;
                i = close;
            } else if (c == '>') {
                t.Kind = end ? TToken::EndTag : TToken::StartTag;
                t.Empty = !end && rest[i - 1] == '/';
                t.End = at + i + 1;
                break;
            }
        }
        if (t.Kind == TToken::Eof ? rest.size() > kMaxTagBytes : t.End - at > kMaxTagBytes)
            throw TXmlFault{
                at, QStringLiteral("a tag is longer than %1 MiB").arg(kMaxTagBytes >> 20), true};
        if (t.Kind != TToken::Eof)
            return t;
        t.Kind = TToken::Broken;
        t.End = FSize;
        return t;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    const char* FBytes;
    std::size_t FSize;
};

// The deepest nesting below `node` (1 for an element without children),
// found without recursion.
int DepthBelow(pugi::xml_node node, pugi::xml_node& deepest) {
    int depth = 1, most = 1;
    deepest = node;
    pugi::xml_node n = node.first_child();
    if (!n)
        return 1;
    ++depth;
    while (n && n != node) {
        if (depth > most) {
            most = depth;
            deepest = n;
        }
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n != node)
            n = n.next_sibling();
    }
    return most;
}

class TStreamReader {
public:
    // `owned`, when given, is `bytes` itself, given up by the caller: what
    // has been read is handed back to the system while the rest is read.
    TStreamReader(const char* bytes, std::size_t size, char* owned = nullptr)
        : FBytes(bytes), FSize(size), FScanner(bytes, size), FOwned(owned) {}

    std::shared_ptr<RowStore> Read();

private:
    // Parses FBytes[from, to) between `before` and `after` into `doc`; a
    // parse error becomes a TXmlFault at its offset in the document.
    void Parse(pugi::xml_document& doc, std::string_view before, std::size_t from, std::size_t to,
               std::string_view after);
    // Refuses elements nested deeper than kMaxDepth below `node`, which
    // sits at `depth` in the document; `prefix` bytes of the piece were not
    // the document's and `from` is where the piece began.
    void CheckDepth(pugi::xml_node node, int depth, std::size_t prefix, std::size_t from);
    // Reads the rows of one slice FBytes[from, to) of rs:data's content;
    // false when the slice does not parse on its own (it was cut badly).
    bool Slice(std::size_t from, std::size_t to, bool exact);
    // Cuts and reads rs:data's content from `from` by following the markup;
    // answers where rs:data's end tag starts.
    std::size_t ExactSlices(std::size_t from, bool read);
    std::size_t NextCut(std::size_t from, std::size_t end) const;
    void Rows(pugi::xml_node first);

    // Hands the pages of FBytes[.., upTo) back (their bytes become zero).
    void Release(std::size_t upTo);

    const char* FBytes;
    std::size_t FSize;
    TScanner FScanner;
    char* FOwned;
    std::uintptr_t FReleasedTo = 0; // FOwned's pages below it are released
    Reader FReader;
    std::vector<char> FBuffer;
    pugi::xml_document FSliceDoc;
    std::string FDataOpen, FDataClose, FRowTag;
    std::size_t FContent = 0; // where rs:data's content begins
    bool FReserved = false;
    bool FValidateOnly = false; // the schema is not known: rows are only parsed
    // A fault of the values or the schema, reported once the whole document
    // is known to be XML.
    std::optional<EAdoXmlError> FDeferred;
};

void TStreamReader::Parse(pugi::xml_document& doc, std::string_view before, std::size_t from,
                          std::size_t to, std::string_view after) {
    FBuffer.clear();
    FBuffer.insert(FBuffer.end(), before.begin(), before.end());
    if (to > from)
        FBuffer.insert(FBuffer.end(), FBytes + from, FBytes + to);
    FBuffer.insert(FBuffer.end(), after.begin(), after.end());
    const pugi::xml_parse_result result = doc.load_buffer_inplace(
        FBuffer.data(), FBuffer.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
        // A fault in the added end tags is where the document stopped.
        std::size_t inDoc = at < before.size() ? from : from + (at - before.size());
        if (inDoc >= to && to > from && !after.empty())
            inDoc = to - 1;
        XmlFault(result, std::min(inDoc, FSize));
    }
}

void TStreamReader::CheckDepth(pugi::xml_node node, int depth, std::size_t prefix,
                               std::size_t from) {
    pugi::xml_node deepest;
    if (depth - 1 + DepthBelow(node, deepest) <= kMaxDepth)
        return;
    const std::ptrdiff_t at = deepest.offset_debug();
    const std::size_t offset = at >= 0 && static_cast<std::size_t>(at) >= prefix
                                   ? from + (static_cast<std::size_t>(at) - prefix)
                                   : from;
    DepthFault(std::min(offset, FSize));
}

void TStreamReader::Rows(pugi::xml_node first) {
    if (FDeferred || FValidateOnly)
        return;
    try {
        FReader.ReadRowsFrom(first, true);
    } catch (const EAdoXmlError& e) {
        FDeferred = e;
    }
}

bool TStreamReader::Slice(std::size_t from, std::size_t to, bool exact) {
    try {
        Parse(FSliceDoc, FDataOpen, from, to, FDataClose);
    } catch (const TXmlFault&) {
        if (!exact)
            return false;
        throw;
    }
    // One element, the wrapper: else an end tag inside closed it early.
    const pugi::xml_node data = FSliceDoc.first_child();
    if (data != FSliceDoc.last_child() || data.type() != pugi::node_element) {
        if (!exact)
            return false;
        throw TXmlFault{to, QLatin1String("Start-end tags mismatch")};
    }
    for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling())
        if (n.first_child())
            CheckDepth(n, 3, FDataOpen.size(), from);
    Rows(data.first_child());
    if (!FReserved && !FDeferred && to > from) {
        // The rows to come, estimated from this slice's share of the bytes.
        FReserved = true;
        const std::size_t rows = FReader.RowCount();
        const double share =
            static_cast<double>(FSize - FContent) / static_cast<double>(to - FContent);
        if (share > 1.5)
            FReader.Reserve(static_cast<std::size_t>(static_cast<double>(rows) * share * 1.02) +
                            16);
    }
    FSliceDoc.reset();
    Release(to);
    return true;
}

void TStreamReader::Release(std::size_t upTo) {
#ifdef __linux__
    // A large answer's whole pages, some megabytes at a time.
    constexpr std::uintptr_t kLeast = std::uintptr_t(4) << 20;
    if (!FOwned || FSize < kLeast)
        return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (FReleasedTo == 0)
        FReleasedTo = (reinterpret_cast<std::uintptr_t>(FOwned) + page - 1) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(FOwned + upTo) / page * page;
    if (to >= FReleasedTo + kLeast) {
        madvise(reinterpret_cast<void*>(FReleasedTo), to - FReleasedTo, MADV_DONTNEED);
        FReleasedTo = to;
    }
#else
    (void)upTo;
#endif
}

std::size_t TStreamReader::NextCut(std::size_t from, std::size_t end) const {
    const std::string_view content(FBytes, end);
    while (from < end) {
        const std::size_t at = content.find(FRowTag, from);
        if (at == std::string_view::npos || at + FRowTag.size() >= end)
            return std::string_view::npos;
        const char c = FBytes[at + FRowTag.size()];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>')
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

std::size_t TStreamReader::ExactSlices(std::size_t from, bool read) {
    std::vector<std::string_view> open;
    std::size_t sliceStart = from;
    std::size_t at = from;
    const auto flush = [&](std::size_t to) {
        if (read)
            Slice(sliceStart, to, true);
        sliceStart = to;
    };
    for (;;) {
        const TToken t = FScanner.Next(at);
        switch (t.Kind) {
        case TToken::Eof:
        case TToken::Broken:
            if (!read)
                return FSize;
            // Cut off: whatever the parser says of the rest, or of the
            // elements left open.
            flush(FSize);
            {
                pugi::xml_document doc;
                Parse(doc, FDataOpen, FSize, FSize, "");
            }
            return FSize;
        case TToken::StartTag:
            if (!t.Empty)
                open.push_back(t.Name);
            if (open.size() + 2 > static_cast<std::size_t>(kMaxDepth))
                DepthFault(at);
            break;
        case TToken::EndTag:
            if (open.empty()) {
                if (!read)
                    return at;
                if (t.Name != std::string_view(FDataClose).substr(2, FDataClose.size() - 3)) {
                    flush(t.End); // the parser names the mismatch
                    throw TXmlFault{at, QLatin1String("Start-end tags mismatch")};
                }
                flush(at);
                return at;
            }
            if (open.back() != t.Name) {
                if (!read)
                    return FSize;
                flush(t.End);
                throw TXmlFault{at, QLatin1String("Start-end tags mismatch")};
            }
            open.pop_back();
            break;
        default:
            break;
        }
        at = t.End;
        if (open.empty() && at - sliceStart >= kSliceBytes)
            flush(at);
    }
}

std::shared_ptr<RowStore> TStreamReader::Read() {
    // The head: the elements open up to rs:data (a child of the first
    // element).
    std::vector<std::string_view> open;
    bool rootClosed = false, found = false, dataEmpty = false;
    std::size_t at = 0;
    while (!found && !rootClosed) {
        const TToken t = FScanner.Next(at);
        if (t.Kind == TToken::Eof || t.Kind == TToken::Broken)
            break;
        if (t.Kind == TToken::StartTag) {
            if (open.size() == 1 && LocalName(std::string(t.Name).c_str()) == "data") {
                found = true;
                dataEmpty = t.Empty;
            }
            if (!t.Empty)
                open.push_back(t.Name);
            if (open.size() > static_cast<std::size_t>(kMaxDepth))
                DepthFault(at);
        } else if (t.Kind == TToken::EndTag) {
            if (open.empty() || open.back() != t.Name)
                break; // not XML: the whole parse below says where
            open.pop_back();
            rootClosed = open.empty();
        }
        at = t.End;
    }
    if (!found) {
        // No rows: the document is small enough to parse whole.
        pugi::xml_document doc;
        Parse(doc, "", 0, FSize, "");
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            CheckDepth(n, 1, 0, 0);
        FReader.ReadSchemaOf(doc.document_element());
        return FReader.Finish();
    }
    FContent = at;

    std::string close;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        close += "</" + std::string(*it) + ">";
    std::string tailOpen;
    for (const std::string_view name : open)
        tailOpen += "<" + std::string(name) + ">";
    bool schemaRead = false;
    {
        pugi::xml_document head;
        Parse(head, "", 0, FContent, close);
        for (pugi::xml_node n = head.first_child(); n; n = n.next_sibling())
            CheckDepth(n, 1, 0, 0);
        const pugi::xml_node root = head.document_element();
        // The row elements' name: the prefix bound to the rowset schema.
        FRowTag = "<z:row";
        for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
            if (std::string_view(a.value()) == "#RowsetSchema") {
                const std::string_view name(a.name());
                if (name == "xmlns")
                    FRowTag = "<row";
                else if (name.starts_with("xmlns:"))
                    FRowTag = "<" + std::string(name.substr(6)) + ":row";
            }
        if (Child(root, "Schema")) {
            schemaRead = true;
            try {
                FReader.ReadSchemaOf(root);
            } catch (const EAdoXmlError& e) {
                FDeferred = e;
            }
        }
    }

    // The tail: after start tags of the elements open at `from`.
    std::size_t tailAt = std::string_view::npos;
    const auto parseTail = [&](std::size_t from) {
        tailAt = from;
        pugi::xml_document tail;
        Parse(tail, tailOpen, from, FSize, "");
        for (pugi::xml_node n = tail.first_child(); n; n = n.next_sibling())
            CheckDepth(n, 1, tailOpen.size(), from);
        if (!schemaRead) {
            schemaRead = true;
            try {
                FReader.ReadSchemaOf(tail.document_element());
            } catch (const EAdoXmlError& e) {
                FDeferred = e;
            }
        }
    };
    if (dataEmpty) {
        parseTail(FContent);
    } else {
        const std::string dataName(open.back());
        FDataOpen = "<" + dataName + ">";
        FDataClose = "</" + dataName + ">";
        std::size_t guess = FSize;
        std::optional<TXmlFault> tailFault;
        if (!schemaRead) {
            // The schema follows the rows: read it first; a fault there
            // comes after any fault of the rows.
            guess = ExactSlices(FContent, false);
            try {
                parseTail(guess);
            } catch (const TXmlFault& f) {
                tailFault = f;
                FValidateOnly = true;
            }
        } else {
            // rs:data's end tag: the last one in the document (the slices
            // and the tail parsed on their own confirm it).
            const std::string_view whole(FBytes, FSize);
            const std::string_view tag(FDataClose.data(), FDataClose.size() - 1);
            for (std::size_t before = FSize; before > FContent;) {
                const std::size_t hit = whole.rfind(tag, before - 1);
                if (hit == std::string_view::npos || hit < FContent)
                    break;
                const std::size_t next = hit + tag.size();
                if (next < FSize &&
                    (FBytes[next] == '>' || FBytes[next] == ' ' || FBytes[next] == '\t' ||
                     FBytes[next] == '\n' || FBytes[next] == '\r')) {
                    guess = hit;
                    break;
                }
                before = hit;
            }
        }
        std::size_t from = FContent;
        bool exact = false;
        while (!exact && from < guess) {
            std::size_t cut = guess;
            if (guess - from > kSliceBytes) {
                const std::size_t next = NextCut(from + kSliceBytes, guess);
                cut = next == std::string_view::npos ? guess : next;
            }
            if (cut - from > 4 * kSliceBytes || !Slice(from, cut, false))
                exact = true;
            else
                from = cut;
        }
        const std::size_t end = exact ? ExactSlices(from, true) : guess;
        if (tailFault)
            throw *tailFault;
        if (tailAt != end)
            parseTail(end);
    }
    if (FDeferred)
        throw *FDeferred;
    return FReader.Finish();
}

std::shared_ptr<RowStore> ReadUtf8(const char* utf8, std::size_t size, char* owned = nullptr) {
    try {
        return TStreamReader(utf8, size, owned).Read();
    } catch (const TXmlFault& f) {
        if (f.Bound)
            Fail(QStringLiteral("the document is refused: %1 (at offset %2)")
                     .arg(f.Reason)
                     .arg(f.Offset));
        Fail(QStringLiteral("the text is not a well-formed XML document (%1 at offset %2)")
                 .arg(f.Reason)
                 .arg(f.Offset));
    }
}

} // namespace

namespace AdoXml {

std::shared_ptr<RowStore> ReadRows(const char* utf8, std::size_t size) {
    return ReadUtf8(utf8, size);
}

std::shared_ptr<RowStore> ReadRows(const QString& xml) {
    const QByteArray utf8 = xml.toUtf8();
    return ReadUtf8(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

RecordsetPtr Read(const QString& xml) {
    return Recordset::Create(ReadRows(xml));
}

std::shared_ptr<RowStore> ReadRows(QByteArray&& utf8) {
    QByteArray bytes = std::move(utf8);
    // Shared bytes are only read.
    char* owned = bytes.isDetached() ? bytes.data() : nullptr;
    return ReadUtf8(bytes.constData(), static_cast<std::size_t>(bytes.size()), owned);
}

RecordsetPtr Read(QByteArray&& utf8) {
    return Recordset::Create(ReadRows(std::move(utf8)));
}

RecordsetPtr Read(const QByteArray& utf8) {
    return Recordset::Create(ReadRows(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

RecordsetPtr ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read the file '%1': %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // UTF-16 with its byte-order mark; otherwise UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return Read(QString(decoder.decode(bytes.mid(2))));
    }
    return Read(bytes);
}

QByteArray Write(const Recordset& recordset) {
    return WriteRows(recordset.Rows(), recordset.View());
}

QString WriteText(const Recordset& recordset) {
    return QString::fromUtf8(Write(recordset));
}

} // namespace AdoXml
