#include "AdoXmlWriter.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "AdoXml.h"
#include "AdoXmlTypes.h"
#include "rtl/DateUtils.h"
#include "rtl/PooledTask.h"
#include "rtl/WorkPool.h"

namespace {

// Stricter than XML itself: a colon is refused, as it would read as a namespace prefix, and so are
// names starting with "xml" in any case, which XML reserves. Characters outside the basic plane
// arrive as surrogates, which are not letters, so such names are refused too. Nothing accepted
// here needs escaping, which lets Rows copy names raw.
bool IsXmlName(const QString& name) {
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    if (!(first.isLetter() || first == u'_'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// The attribute names of the columns: each column's own where it is an XML
// name no earlier column took, otherwise c<i> (then c<i>_1, ...).
std::vector<std::string> AttributeNames(const RowStore& store) {
    std::vector<std::string> names(static_cast<std::size_t>(store.ColumnCount()));
    std::unordered_set<QString> used;
    for (int i = 0; i < store.ColumnCount(); ++i) {
        const TColumnInfo& info = store.Info(i);
        // A usable field name wins over a different XmlName, which spares the rs:name attribute.
        // XmlName 'c0' with Name 'Total' gives Total; with Name 'Total Sum', which is no XML name,
        // c0 is kept.
        QString xmlName =
            IsXmlName(info.XmlName) && (info.XmlName == info.Name || !IsXmlName(info.Name))
                ? info.XmlName
                : (IsXmlName(info.Name) ? info.Name : QStringLiteral("c%1").arg(i));
        // insert fails while the name is taken, so the loop ends only with a name no earlier
        // column has. If column 0 is called c1 and column 1 is 'A B', column 1 starts as c1, tries
        // c1 again at k = 0 and ends as c1_1. The comparison is case-sensitive, as XML names are.
        for (int k = 0; !used.insert(xmlName).second; ++k)
            xmlName =
                k == 0 ? QStringLiteral("c%1").arg(i) : QStringLiteral("c%1_%2").arg(i).arg(k);
        names[static_cast<std::size_t>(i)] = xmlName.toStdString();
    }
    return names;
}

// The most bytes one document may hold (a QByteArray's size, with room for
// its header and terminating NUL).
constexpr std::size_t kMaxBytes =
    static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()) - 64;
// The first reservation is at most this much, whatever the estimate; the
// buffer then grows by half while it is small and by this much once it is
// large, so that it is never reserved far beyond what is written (a large
// buffer grows in place: the allocator remaps its pages).
constexpr std::size_t kGrowthBlock = std::size_t{32} << 20;

// Rows written on several threads at once go a part of at most this many
// per thread; fewer rows than kParallelRows are written on one thread
// (starting others costs more).
constexpr std::size_t kPartRows = 8192;
constexpr std::size_t kParallelRows = 2 * kPartRows;

[[noreturn]] void TooLarge() {
    throw std::length_error("the document exceeds the largest buffer this program can hold");
}

std::size_t CheckedAdd(std::size_t a, std::size_t b) {
    if (a > kMaxBytes || b > kMaxBytes - a)
        TooLarge();
    return a + b;
}

std::size_t CheckedMultiply(std::size_t a, std::size_t b) {
    if (b != 0 && a > kMaxBytes / b)
        TooLarge();
    return a * b;
}

// The output buffer: written through a cursor, grown a step at a time.
class TOutput {
public:
    explicit TOutput(std::size_t estimate) {
        Resize(std::clamp<std::size_t>(estimate, 256, kGrowthBlock));
        FAt = 0;
    }

    // Room for `n` more bytes.
    char* Reserve(std::size_t n) {
        const auto size = static_cast<std::size_t>(FOut.size());
        if (size - FAt < n) {
            const std::size_t step = std::min(std::max<std::size_t>(size / 2, 4096), kGrowthBlock);
            const std::size_t needed = CheckedAdd(FAt, n);
            Resize(needed > kMaxBytes - step ? needed : needed + step);
        }
        return FOut.data() + FAt;
    }
    void Advance(std::size_t n) { FAt += n; }
    std::size_t Size() const { return FAt; }
    const char* Data() const { return FOut.constData(); }
    void Truncate(std::size_t size) { FAt = std::min(FAt, size); }
    void Put(const char* s, std::size_t n) {
        std::memcpy(Reserve(n), s, n);
        FAt += n;
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
    void Put(char c) {
        *Reserve(1) = c;
        ++FAt;
    }
    void Indent(int depth) {
        char* p = Reserve(static_cast<std::size_t>(depth));
        std::memset(p, '\t', static_cast<std::size_t>(depth));
        FAt += static_cast<std::size_t>(depth);
    }

    // Attribute value text (UTF-8), escaped; stops at a NUL byte.
    void Escaped(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == 0)
                return;
            EscapedByte(c);
        }
    }
    void EscapedByte(unsigned char c) {
        if (c >= 32 && c != '&' && c != '<' && c != '\'') {
            Put(static_cast<char>(c));
        } else if (c == '&') {
            Put("&amp;", 5);
        } else if (c == '<') {
            Put("&lt;", 4);
        } else if (c == '\'') {
            Put("&apos;", 6);
        } else {
            char* p = Reserve(5);
            p[0] = '&', p[1] = '#', p[2] = static_cast<char>('0' + c / 10),
            p[3] = static_cast<char>('0' + c % 10), p[4] = ';';
            FAt += 5;
        }
    }
    // A text value, converted from UTF-16 and escaped; stops at U+0000.
    void EscapedText(QStringView text) {
        char* p = Reserve(CheckedMultiply(static_cast<std::size_t>(text.size()), 3));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u >= 0xD800 && u < 0xE000) {
                // Surrogates (paired or not) as Qt encodes them.
                FAt = static_cast<std::size_t>(p - FOut.data());
                const QByteArray rest = text.mid(i).toUtf8();
                Escaped(rest.constData(), static_cast<std::size_t>(rest.size()));
                return;
            }
            if (u < 0x80) {
                if (u == 0)
                    break;
                if (u < 32 || u == '&' || u == '<' || u == '\'') {
                    FAt = static_cast<std::size_t>(p - FOut.data());
                    EscapedByte(static_cast<unsigned char>(u));
                    p = Reserve(CheckedMultiply(static_cast<std::size_t>(text.size() - i), 3));
                    continue;
                }
                *p++ = static_cast<char>(u);
            } else if (u < 0x800) {
                *p++ = static_cast<char>(0xC0 | (u >> 6));
                *p++ = static_cast<char>(0x80 | (u & 0x3F));
            } else {
                *p++ = static_cast<char>(0xE0 | (u >> 12));
                *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        FAt = static_cast<std::size_t>(p - FOut.data());
    }
    void EscapedText(const QString& text) { EscapedText(QStringView(text)); }

    // name='value' after a blank.
    void Attribute(const char* name, const QString& value) {
        Put(' ');
        Put(name);
        Put("='", 2);
        EscapedText(value);
        Put('\'');
    }
    void Attribute(const char* name, const char* value) {
        Put(' ');
        Put(name);
        Put("='", 2);
        Escaped(value, std::strlen(value));
        Put('\'');
    }
    // Sixteen bytes hold the longest int, eleven characters with its sign, and the terminating
    // zero that to_chars does not write.
    void Attribute(const char* name, int value) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        *r.ptr = 0;
        Attribute(name, buf);
    }

    QByteArray Take() {
        FOut.resize(static_cast<qsizetype>(FAt));
        // The spare room goes back (a large buffer shrinks in place).
        if (static_cast<std::size_t>(FOut.capacity()) - FAt > 4096)
            FOut.squeeze();
        return std::move(FOut);
    }

private:
    // Exactly `size` bytes reserved (QByteArray::resize alone would round
    // a growth up to a power of two).
    void Resize(std::size_t size) {
        FOut.reserve(static_cast<qsizetype>(size));
        FOut.resize(static_cast<qsizetype>(size));
    }

    QByteArray FOut;
    std::size_t FAt = 0;
};

// A date cell; what the reader accepted comes back (a date column's value
// with a time of day, a time's milliseconds).
void WriteDate(TOutput& out, double value, DataTypeEnum type) {
    qint64 day = 0, ms = 0;
    SplitDateTime(value, day, ms);
    char buf[48];
    char* p = buf;
    const bool dateOnly = type == adDBDate && ms == 0;
    if (type != adDBTime) {
        p = WriteISODay(day, p);
        if (!dateOnly)
            *p++ = 'T';
    }
    if (!dateOnly)
        p = WriteISOTime(ms, p, true);
    out.Put(buf, static_cast<std::size_t>(p - buf));
}

// A currency amount (scaled by 10000) with up to four decimals: "12.5".
void WriteCurrency(TOutput& out, std::int64_t scaled) {
    // 24 bytes are enough for the whole 64-bit range: a sign, 15 digits, the point and four
    // decimals make 21.
    char* p = out.Reserve(24);
    char* at = p;
    std::uint64_t magnitude = static_cast<std::uint64_t>(scaled);
    if (scaled < 0) {
        *at++ = '-';
        // Negated as an unsigned number, since the smallest 64-bit value has no positive
        // counterpart in the signed type.
        magnitude = 0 - magnitude;
    }
    at = std::to_chars(at, p + 24, magnitude / 10000).ptr;
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction) {
        int digits = 4;
        // Drops trailing zeros and counts the decimals left: 125000 has fraction 5000, which
        // becomes 5 with one digit, giving 12.5.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        *at++ = '.';
        // Filled from the right so that leading zeros survive: 10500 leaves 5 with two digits,
        // written as 1.05.
        for (int i = digits - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        at += digits;
    }
    out.Advance(static_cast<std::size_t>(at - p));
}

void WriteCell(TOutput& out, const RowStore& store, int column, std::uint32_t row) {
    const TColumnData& c = store.Column(column);
    switch (c.Storage()) {
    case TColumnStorage::Integer: {
        if (c.Scaled()) {
            WriteCurrency(out, c.Int(row));
            break;
        }
        char* p = out.Reserve(24);
        out.Advance(static_cast<std::size_t>(std::to_chars(p, p + 24, c.Int(row)).ptr - p));
        break;
    }
    case TColumnStorage::Float: {
        char* p = out.Reserve(32);
        out.Advance(static_cast<std::size_t>(std::to_chars(p, p + 32, c.Real(row)).ptr - p));
        break;
    }
    case TColumnStorage::Date:
        WriteDate(out, c.Real(row), store.Info(column).Type);
        break;
    case TColumnStorage::Boolean:
        if (c.Bool(row))
            out.Put("True", 4);
        else
            out.Put("False", 5);
        break;
    case TColumnStorage::Text:
        out.EscapedText(c.Text(row));
        break;
    case TColumnStorage::Binary: {
        static constexpr char kHex[] = "0123456789abcdef";
        const QByteArray bytes = c.Bytes(row);
        char* p = out.Reserve(CheckedMultiply(static_cast<std::size_t>(bytes.size()), 2));
        for (const char b : bytes) {
            *p++ = kHex[static_cast<unsigned char>(b) >> 4];
            *p++ = kHex[static_cast<unsigned char>(b) & 15];
        }
        out.Advance(static_cast<std::size_t>(bytes.size()) * 2);
        break;
    }
    }
}

// Bytes one row may take at most, texts and bytes counted from their
// stored size (an estimate: long values grow the buffer).
std::size_t RowEstimate(const RowStore& store, const std::vector<std::string>& names) {
    std::size_t bytes = 16; // "\t\t<z:row" " />\n"
    const std::size_t rows = std::max<std::size_t>(store.RowCount(), 1);
    for (int i = 0; i < store.ColumnCount(); ++i) {
        const TColumnData& c = store.Column(i);
        bytes += names[static_cast<std::size_t>(i)].size() + 4;
        switch (c.Storage()) {
        case TColumnStorage::Integer:
            bytes += 20;
            break;
        case TColumnStorage::Float:
            bytes += 24;
            break;
        case TColumnStorage::Date:
            bytes += 23;
            break;
        case TColumnStorage::Boolean:
            bytes += 5;
            break;
        case TColumnStorage::Text:
            bytes += c.MemoryBytes() / rows * 3 / 2;
            break;
        case TColumnStorage::Binary:
            bytes += c.MemoryBytes() / rows * 2;
            break;
        }
    }
    return bytes;
}

// A document being written: the schema first, then rows as they come.
class TDocument {
public:
    TDocument(const RowStore& columns, std::size_t expectedRows)
        : FNames(AttributeNames(columns)), FOut(Estimate(columns, expectedRows)) {
        FOut.Put("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                 "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                 "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
                 "\t<s:Schema id='RowsetSchema'>\n"
                 "\t\t<s:ElementType name='row' content='eltOnly'>\n");
        for (int i = 0; i < columns.ColumnCount(); ++i) {
            const TColumnInfo& info = columns.Info(i);
            const std::string& name = FNames[static_cast<std::size_t>(i)];
            FOut.Put("\t\t\t<s:AttributeType");
            FOut.Attribute("name", name.c_str());
            if (QString::fromStdString(name) != info.Name)
                FOut.Attribute("rs:name", info.Name.toStdString().c_str());
            FOut.Attribute("rs:number", i + 1);
            if (info.Attributes & adFldIsNullable)
                FOut.Attribute("rs:nullable", "true");
            if (info.Attributes & adFldUnknownUpdatable)
                FOut.Attribute("rs:writeunknown", "true");
            if (info.Attributes & adFldUpdatable)
                FOut.Attribute("rs:write", "true");
            if (!info.BaseCatalog.isEmpty())
                FOut.Attribute("rs:basecatalog", info.BaseCatalog.toStdString().c_str());
            if (!info.BaseSchema.isEmpty())
                FOut.Attribute("rs:baseschema", info.BaseSchema.toStdString().c_str());
            if (!info.BaseTable.isEmpty())
                FOut.Attribute("rs:basetable", info.BaseTable.toStdString().c_str());
            if (!info.BaseColumn.isEmpty())
                FOut.Attribute("rs:basecolumn", info.BaseColumn.toStdString().c_str());
            if (info.KeyColumn)
                FOut.Attribute("rs:keycolumn", "true");
            if (info.AutoIncrement)
                FOut.Attribute("rs:autoincrement", "true");
            if (info.Hidden())
                FOut.Attribute("rs:hidden", "true");
            FOut.Put(">\n\t\t\t\t<s:datatype");
            const char* dtType = nullptr;
            const char* dbType = nullptr;
            AdoXml::SpellingOfType(info.Type, dtType, dbType);
            FOut.Attribute("dt:type", dtType);
            if (dbType)
                FOut.Attribute("rs:dbtype", dbType);
            if (info.DefinedSize > 0)
                FOut.Attribute("dt:maxLength", info.DefinedSize);
            if (info.Precision > 0)
                FOut.Attribute("rs:precision", info.Precision);
            if (info.NumericScale > 0)
                FOut.Attribute("rs:scale", info.NumericScale);
            if (info.Attributes & adFldFixed)
                FOut.Attribute("rs:fixedlength", "true");
            if (info.Attributes & adFldLong)
                FOut.Attribute("rs:long", "true");
            if (!(info.Attributes & adFldMayBeNull))
                FOut.Attribute("rs:maybenull", "false");
            FOut.Put(" />\n\t\t\t</s:AttributeType>\n");
        }
        FOut.Put("\t\t\t<s:extends type='rs:rowbase' />\n"
                 "\t\t</s:ElementType>\n"
                 "\t</s:Schema>\n");
        FSchemaEnd = FOut.Size();
    }

    // The first reservation: the schema and `rows` rows (capped by TOutput).
    std::size_t Estimate(const RowStore& columns, std::size_t rows) const {
        const std::size_t schema = 4096 + static_cast<std::size_t>(columns.ColumnCount()) * 512;
        const std::size_t row = RowEstimate(columns, FNames);
        return rows > (kMaxBytes - schema) / std::max<std::size_t>(row, 1) ? kMaxBytes
                                                                           : schema + rows * row;
    }

    void Rows(const RowStore& store, const TRowView* view) {
        const std::size_t count = view ? view->Count : store.RowCount();
        if (count == 0)
            return;
        OpenRows();
        const std::size_t threads =
            count < kParallelRows ? 1
                                  : std::min<std::size_t>(static_cast<std::size_t>(
                                                              std::max(1, AdoXml::ReadThreads())),
                                                          (count + kPartRows - 1) / kPartRows);
        if (threads <= 1) {
            WriteRowRange(FOut, store, view, 0, count);
            return;
        }
        for (std::size_t first = 0; first < count;) {
            const std::size_t batch = std::min(count - first, threads * kPartRows);
            first = ParallelRows(store, view, first, batch, threads);
        }
    }

    // Every row of `store` into `out`, as Rows would write them; on any
    // thread (only the names are read).
    void WriteRowsTo(TOutput& out, const RowStore& store) const {
        WriteRowRange(out, store, nullptr, 0, store.RowCount());
    }
    // Rows that WriteRowsTo wrote, after those written so far.
    void PutRows(const TOutput& rows) {
        if (rows.Size() == 0)
            return;
        OpenRows();
        FOut.Put(rows.Data(), rows.Size());
    }
    // Bytes one row of `store` may take (an estimate).
    std::size_t RowBytes(const RowStore& store) const { return RowEstimate(store, FNames); }

    // Back to the end of the schema: the rows written are dropped.
    void Rewind() {
        // Clearing FRows as well makes the next Rows open rs:data again, since its opening tag was
        // cut off with the rows.
        FOut.Truncate(FSchemaEnd);
        FRows = false;
    }

    // Closes rs:data if some row opened it, otherwise writes it empty. The buffer leaves with the
    // result, so this is called once, after the last rows.
    QByteArray Finish() {
        FOut.Put(FRows ? "\t</rs:data>\n</xml>\n" : "\t<rs:data />\n</xml>\n");
        return FOut.Take();
    }

private:
    void OpenRows() {
        if (!FRows)
            FOut.Put("\t<rs:data>\n");
        FRows = true;
    }

    // Rows [first, end) of the store (or of `view`) into `out`.
    void WriteRowRange(TOutput& out, const RowStore& store, const TRowView* view, std::size_t first,
                       std::size_t end) const {
        const int columns = store.ColumnCount();
        for (std::size_t i = first; i < end; ++i) {
            const std::uint32_t row = view ? view->Row(i) : static_cast<std::uint32_t>(i);
            out.Put("\t\t<z:row", 8);
            for (int c = 0; c < columns; ++c) {
                if (store.Column(c).IsNull(row))
                    continue;
                const std::string& name = FNames[static_cast<std::size_t>(c)];
                char* p = out.Reserve(name.size() + 3);
                p[0] = ' ';
                std::memcpy(p + 1, name.data(), name.size());
                p[name.size() + 1] = '=';
                p[name.size() + 2] = '\'';
                out.Advance(name.size() + 3);
                WriteCell(out, store, c, row);
                out.Put('\'');
            }
            out.Put(" />\n", 4);
        }
    }

    // Rows [first, first + batch) in `threads` parts at once: the first
    // written here straight into the document, the others each into a
    // buffer of its own on a thread of the pool, then copied after it in
    // order. The buffers are made here, once, and sized for a part's rows,
    // so that a pool thread seldom allocates (its malloc arena would keep
    // the memory). Answers the row after the batch.
    std::size_t ParallelRows(const RowStore& store, const TRowView* view, std::size_t first,
                             std::size_t batch, std::size_t threads) {
        const std::size_t per = (batch + threads - 1) / threads;
        const std::size_t parts = (batch + per - 1) / per;
        const std::size_t estimate = CheckedMultiply(RowEstimate(store, FNames), per);
        while (FParts.size() + 1 < parts)
            FParts.push_back(std::make_unique<TOutput>(estimate));
        std::vector<std::exception_ptr> faults(parts);
        std::vector<std::unique_ptr<TPooledTask>> tasks;
        tasks.reserve(parts - 1);
        {
            // Every part is done before the buffers are read or left.
            struct TWaitAll {
                std::vector<std::unique_ptr<TPooledTask>>& Tasks;
                ~TWaitAll() {
                    for (const std::unique_ptr<TPooledTask>& task : Tasks)
                        task->Wait();
                }
            } waitAll{tasks};
            for (std::size_t p = 1; p < parts; ++p) {
                TOutput& out = *FParts[p - 1];
                out.Truncate(0);
                const std::size_t from = first + p * per;
                const std::size_t to = std::min(first + batch, from + per);
                tasks.push_back(std::make_unique<TPooledTask>(
                    WorkPool(), [this, &out, &store, view, from, to, &faults, p] {
                        try {
                            WriteRowRange(out, store, view, from, to);
                        } catch (...) {
                            faults[p] = std::current_exception();
                        }
                    }));
            }
            try {
                WriteRowRange(FOut, store, view, first, first + std::min(per, batch));
            } catch (...) {
                faults[0] = std::current_exception();
            }
        }
        for (const std::exception_ptr& fault : faults)
            if (fault)
                std::rethrow_exception(fault);
        for (std::size_t p = 1; p < parts; ++p)
            FOut.Put(FParts[p - 1]->Data(), FParts[p - 1]->Size());
        return first + batch;
    }

    std::vector<std::string> FNames;
    TOutput FOut;
    // The buffers of the parts written on other threads.
    std::vector<std::unique_ptr<TOutput>> FParts;
    std::size_t FSchemaEnd = 0;
    bool FRows = false;
};

} // namespace

namespace AdoXml {

// The schema describes every column of the store; the view only chooses and orders the rows.
QByteArray WriteRows(const RowStore& store, const TRowView& view) {
    TDocument document(store, view.Count);
    document.Rows(store, &view);
    return document.Finish();
}

QByteArray WriteRows(const RowStore& store) {
    TDocument document(store, store.RowCount());
    document.Rows(store, nullptr);
    return document.Finish();
}

struct TBlockWriter::TData {
    // A block being written on a thread of the pool into a buffer of its
    // own. The task is the last member: it ends before the rest goes.
    struct TPart {
        std::shared_ptr<const RowStore> Block;
        std::unique_ptr<TOutput> Out;
        std::exception_ptr Fault;
        std::unique_ptr<TPooledTask> Task;
    };

    explicit TData(const RowStore& columns)
        : Document(columns, std::max<std::size_t>(columns.RowCount(), 1) * 4),
          MaxPending(AdoXml::ReadThreads() > 1
                         ? std::min<std::size_t>(static_cast<std::size_t>(AdoXml::ReadThreads()),
                                                 kMaxPendingParts)
                         : 0) {}

    // The oldest part's bytes into the document; its buffer is kept for
    // another part and its block let go here.
    void TakeOldest() {
        std::unique_ptr<TPart> part = std::move(Pending.front());
        Pending.pop_front();
        part->Task->Wait();
        part->Block.reset();
        if (!part->Fault)
            Document.PutRows(*part->Out);
        Spare.push_back(std::move(part->Out));
        if (part->Fault)
            std::rethrow_exception(part->Fault);
    }
    void TakeAll() {
        while (!Pending.empty())
            TakeOldest();
    }
    // The parts written ahead are dropped.
    void DropAll() {
        for (const std::unique_ptr<TPart>& part : Pending)
            part->Task->Wait();
        for (std::unique_ptr<TPart>& part : Pending)
            Spare.push_back(std::move(part->Out));
        Pending.clear();
    }

    // At most this many blocks are written ahead at once (and held).
    static constexpr std::size_t kMaxPendingParts = 4;

    TDocument Document;
    const std::size_t MaxPending;
    bool Written = false; // rows have been written
    std::vector<std::unique_ptr<TOutput>> Spare;
    std::deque<std::unique_ptr<TPart>> Pending;
};

TBlockWriter::TBlockWriter(const RowStore& columns) : FData(std::make_unique<TData>(columns)) {}
// Defined here because unique_ptr needs the complete TData to delete it.
TBlockWriter::~TBlockWriter() = default;

void TBlockWriter::Restart() {
    FData->DropAll();
    FData->Document.Rewind();
    FData->Written = false;
}

void TBlockWriter::Append(const RowStore& block) {
    FData->TakeAll();
    FData->Document.Rows(block, nullptr);
    FData->Written = FData->Written || block.RowCount() > 0;
}

void TBlockWriter::Append(std::shared_ptr<const RowStore> block) {
    TData& d = *FData;
    const std::size_t rows = block->RowCount();
    // The first rows, a large block (written in parts at once) and one
    // thread: here and now.
    if (rows == 0 || !d.Written || rows >= kParallelRows || d.MaxPending == 0) {
        Append(*block);
        return;
    }
    while (d.Pending.size() >= d.MaxPending)
        d.TakeOldest();
    auto part = std::make_unique<TData::TPart>();
    if (d.Spare.empty()) {
        part->Out = std::make_unique<TOutput>(
            CheckedMultiply(d.Document.RowBytes(*block), std::max(rows, kPartRows)));
    } else {
        part->Out = std::move(d.Spare.back());
        d.Spare.pop_back();
    }
    part->Out->Truncate(0);
    part->Block = std::move(block);
    TData::TPart* const p = part.get();
    const TDocument* const document = &d.Document;
    part->Task = std::make_unique<TPooledTask>(WorkPool(), [p, document] {
        try {
            document->WriteRowsTo(*p->Out, *p->Block);
        } catch (...) {
            p->Fault = std::current_exception();
        }
    });
    d.Pending.push_back(std::move(part));
    // The parts already written join the document now, in order.
    while (!d.Pending.empty() && d.Pending.front()->Task->WaitFor(0))
        d.TakeOldest();
}

QByteArray TBlockWriter::Finish() {
    FData->TakeAll();
    return FData->Document.Finish();
}

} // namespace AdoXml
