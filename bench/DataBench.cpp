// The data layer's speed goals at 10^5 and 10^6 ledger rows (8 fields: three
// key fields and five amounts), each against a limit measured in the same run:
//
//   ADO XML reading      <= 1.5 x pugixml parsing + std::from_chars into typed
//                        columns, and >= 3 x faster than QXmlStreamReader
//                        reading into QVariant cells; read as the module
//                        reads the business method's answer (XmlToRecordSet
//                        of the UTF-8 result variant)
//   Sort, one float      <= 1.5 x a stable LSD radix sort of the packed keys
//   Sort, three fields   <= 1.5 x the same of the three fields packed in one
//                        word (each field's order-preserving code less its
//                        smallest, most significant field first)
//   Sort, same text      <= 1% of a sort
//   Locate, three fields <= 2 x a linear scan over the raw columns
//   DisplayText ",##0.00######" <= 2 x std::to_chars plus separators
//   Memory of the rows   <= 1.5 x the raw column bytes (values + null flags)
//
// Prints every ratio against its limit and exits 1 when one is exceeded.

#include <QDateTime>
#include <QVariant>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <numeric>
#include <pugixml.hpp>

#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#ifdef LW_BENCH_HAVE_LWFALIB
#include "lwfalib/lwXmlToRecordSet.h"
#endif

namespace {

using namespace lwbench;

// The two row counts reach each benchmark as state.range(0) and end its name, as in
// "BM_Sort3/100000", which main rebuilds to find the times.
constexpr int kSmall = 100000;
constexpr int kLarge = 1000000;
// The order is a contract: MakeXml writes the attributes in it, RawRead walks them in it, and the
// code tells types by index (0 and 2 integers, 1 the date, 3 to 7 floats).
constexpr const char* kFields[8] = {"L_ZTBH",  "D_RQ",    "L_TZLB",  "EN_JTQDWJZ",
                                    "EN_JTJZ", "EN_ZCFE", "EN_JTBL", "EN_JE"};

// --- the document ------------------------------------------------------------

QByteArray MakeXml(int rows) {
    // The text is an ADO rowset: a schema, then one z:row element per row. The seed is fixed, so
    // the same row count gives the same document in each run of the program.
    QByteArray xml;
    // An estimate per row plus room for the schema, which spares repeated regrowth; a wrong
    // estimate costs time or memory but not correctness.
    xml.reserve(static_cast<qsizetype>(rows) * 190 + 4096);
    xml += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
           "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
           "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
           "<s:Schema id='RowsetSchema'>\n<s:ElementType name='row' content='eltOnly'>\n";
    // The second entry closes the quote of dt:type itself and leaves that of rs:dbtype open for
    // the format string to close, giving dt:type='dateTime' rs:dbtype='timestamp'.
    const char* types[8] = {
        "int",  "dateTime' rs:dbtype='timestamp", "int", "float", "float", "float", "float",
        "float"};
    for (int c = 0; c < 8; ++c) {
        char buf[512];
        // The first three fields are the key: they alone get rs:keycolumn and
        // rs:maybenull='false'. The numbering in rs:number starts at 1, hence c + 1.
        std::snprintf(buf, sizeof buf,
                      "<s:AttributeType name='%s' rs:number='%d' rs:nullable='true' "
                      "rs:basetable='T_FXJJTHB' rs:basecolumn='%s'%s>"
                      "<s:datatype dt:type='%s'%s/></s:AttributeType>\n",
                      kFields[c], c + 1, kFields[c], c < 3 ? " rs:keycolumn='true'" : "", types[c],
                      c < 3 ? " rs:maybenull='false'" : "");
        xml += buf;
    }
    xml += "<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    std::uint64_t seed = 12345;
    const auto next = [&] {
        // A linear congruential step; the unsigned product wraps modulo 2^64 by design.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves the upper 53 bits, as many as a double holds exactly, and dividing by
        // 2^53 gives a value from 0 up to but not including 1.
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    const std::int64_t day0 = lwbench::DaysFromCivil(2000, 1, 1);
    for (int i = 0; i < rows; ++i) {
        // The key (account set, date, kind) is unique per row.
        const int ztbh = i % 50 + 1;
        // A date covers 100 rows, 50 of each kind. Row 149 gets account set 50, kind 1 and the
        // second day; row 199 differs from it in the kind alone.
        const int kind = (i / 50) % 2 + 1;
        const std::int64_t days = day0 + i / 100;
        // civil date of `days` for the text
        std::int64_t z = days + 719468;
        // The same arithmetic as CivilFromDays, on years that start in March so that the leap day
        // comes last. For 2000-01-01, z is 730425, which gives era 4, day 146037 of the era, yoe
        // 399 and doy 306.
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const auto doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Counts months from March as 0. The doy of 306 gives mp 10, so the day is 1, the month
        // January, and the year 399 + 1600 + 1 = 2000, the last 1 because January and February
        // belong to the next civil year.
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned d = doy - (153 * mp + 2) / 5 + 1;
        const unsigned m = mp < 10 ? mp + 3 : mp - 9;
        const auto y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
        // Each number is rounded to as many decimals as the format below prints for it: ten here,
        // then four, eight, four and eight.
        const double unit = 1 + std::round(next() * 1e10) / 1e10;
        const double base = std::round(next() * 1e8 * 1e4) / 1e4;
        const double shares = std::round(next() * 1e7 * 1e8) / 1e8;
        // A percentage from 0 to 100. It is drawn for each row, even where the attribute is left
        // out, because the amount is computed from it.
        const double ratio = std::round(next() * 1e6) / 1e4;
        const double amount = std::round(base * ratio / 100 * 1e8) / 1e8;
        char buf[400];
        // The attributes must follow the order of kFields, because RawRead goes through them once
        // and does not search.
        int len = std::snprintf(buf, sizeof buf,
                                "<z:row L_ZTBH='%d' D_RQ='%04d-%02u-%02uT00:00:00' L_TZLB='%d' "
                                "EN_JTQDWJZ='%.10f' EN_JTJZ='%.4f' EN_ZCFE='%.8f'",
                                ztbh, y, m, d, kind, unit, base, shares);
        // Null is expressed by leaving the attribute out, here in rows 3, 10, 17 and so on; an
        // empty value would be something else to the readers.
        if (i % 7 != 3) // some rows have no ratio (null)
            len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len),
                                 " EN_JTBL='%.4f'", ratio);
        len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len),
                             " EN_JE='%.8f'/>\n", amount);
        xml.append(buf, len);
    }
    xml += "</rs:data>\n</xml>\n";
    return xml;
}

// Builds the document on the first call for a size and keeps it until the program ends. Adding
// another size does not move map entries, so references handed out earlier stay valid.
const QByteArray& Xml(int rows) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(rows);
    if (it == cache.end())
        it = cache.emplace(rows, MakeXml(rows)).first;
    return it->second;
}

// One store per size, read by the product's own reader and shared as const by the sort, locate and
// text benchmarks. They ask for it before their loops, so building it is not timed.
std::shared_ptr<const RowStore> Rows(int rows) {
    static std::map<int, std::shared_ptr<const RowStore>> cache;
    auto it = cache.find(rows);
    if (it == cache.end())
        it = cache
                 .emplace(rows, AdoXml::ReadRows(Xml(rows).constData(),
                                                 static_cast<std::size_t>(Xml(rows).size())))
                 .first;
    return it->second;
}

// --- the raw limit: typed columns straight from pugixml ---------------------

struct RawColumns {
    std::vector<std::int64_t> Ints[2]; // L_ZTBH, L_TZLB
    std::vector<double> Reals[6];      // D_RQ, then the five amounts
    // Indexed by field as in kFields, 1 meaning null; Ints and Reals use their own, denser
    // indexes.
    std::vector<std::uint8_t> Nulls[8];
};

// Parses into a pugixml tree, then copies the numbers out, so the result does not depend on the
// tree, which is freed on return.
RawColumns RawRead(const QByteArray& xml) {
    pugi::xml_document doc;
    // load_buffer works on its own copy, so the cached document stays unchanged for the next
    // iteration. The default options drop whitespace-only text, which leaves the row elements as
    // the children of rs:data.
    doc.load_buffer(xml.constData(), static_cast<std::size_t>(xml.size()), pugi::parse_default,
                    pugi::encoding_utf8);
    const pugi::xml_node data = doc.document_element().child("rs:data");
    // Counting first lets each column be reserved at its exact size, so filling never reallocates.
    std::size_t n = 0;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling())
        ++n;
    RawColumns raw;
    for (auto& v : raw.Ints)
        v.reserve(n);
    for (auto& v : raw.Reals)
        v.reserve(n);
    for (auto& v : raw.Nulls)
        v.reserve(n);
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        pugi::xml_attribute a = r.first_attribute();
        for (int c = 0; c < 8; ++c) {
            // The attribute cursor moves on only after a match. In a row without EN_JTBL it
            // already stands on EN_JE at c = 6, so that cell becomes null and the match follows at
            // c = 7.
            const bool present = a && std::strcmp(a.name(), kFields[c]) == 0;
            raw.Nulls[c].push_back(present ? 0 : 1);
            // A null still stores a zero, so that the columns keep the same length and one row
            // index fits them all.
            const char* v = present ? a.value() : "0";
            const char* end = v + std::strlen(v);
            if (c == 0 || c == 2) {
                std::int64_t x = 0;
                std::from_chars(v, end, x);
                raw.Ints[c == 0 ? 0 : 1].push_back(x);
            } else if (c == 1) {
                // No length is passed, so the text must have the full 19 characters that MakeXml
                // writes.
                raw.Reals[0].push_back(present ? ParseIsoDateTime(v) : 0);
            } else {
                double x = 0;
                std::from_chars(v, end, x);
                // Fields 3 to 7 go to Reals[1] to Reals[5], after the date in Reals[0]; EN_JE
                // therefore ends up in Reals[5], which the sort and text limits read.
                raw.Reals[c - 2].push_back(x);
            }
            if (present)
                a = a.next_attribute();
        }
    }
    return raw;
}

// Kept per size like Xml, so that the sort and text limits do not pay for parsing.
const RawColumns& Raw(int rows) {
    static std::map<int, RawColumns> cache;
    auto it = cache.find(rows);
    if (it == cache.end())
        it = cache.emplace(rows, RawRead(Xml(rows))).first;
    return it->second;
}

// --- reading -------------------------------------------------------------------

void BM_XmlRaw(benchmark::State& state) {
    const QByteArray& xml = Xml(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The columns live inside the loop, so freeing them is timed too, as it is for the
        // recordset in BM_XmlRead and the cells in BM_XmlQt.
        RawColumns raw = RawRead(xml);
        benchmark::DoNotOptimize(raw.Reals[5].data());
    }
}

// As the module reads the business method's answer: XmlToRecordSet of the
// result variant, a UTF-8 string.
void BM_XmlRead(benchmark::State& state) {
    // The variant is made once, before the clock starts, so the timing covers reading the answer
    // and not creating it.
    const Variant answer = Variant::FromUtf8(Xml(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        RecordsetPtr rs;
#ifdef LW_BENCH_HAVE_LWFALIB
        // With the macro defined the timing includes the module's wrapper; otherwise the reader is
        // called directly on the variant's UTF-8 text.
        XmlToRecordSet(answer, rs);
#else
        rs = AdoXml::Read(answer.AsUtf8());
#endif
        benchmark::DoNotOptimize(rs.get());
    }
}

// The slower yardstick: a streaming parse that looks attributes up by name and stores each cell as
// a QVariant.
void BM_XmlQt(benchmark::State& state) {
    const QByteArray& xml = Xml(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<QVariant> cells;
        cells.reserve(static_cast<std::size_t>(state.range(0)) * 8);
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            // Passes over the schema elements, end tags and whitespace; the qualified name
            // includes the prefix, as written in the document.
            if (reader.readNext() != QXmlStreamReader::StartElement ||
                reader.qualifiedName() != QLatin1String("z:row"))
                continue;
            const QXmlStreamAttributes attrs = reader.attributes();
            for (int c = 0; c < 8; ++c) {
                const QStringView v = attrs.value(QLatin1String(kFields[c]));
                // A null view means that the attribute is missing, and the cell becomes an invalid
                // QVariant.
                if (v.isNull())
                    cells.emplace_back();
                else if (c == 0 || c == 2)
                    cells.emplace_back(v.toInt());
                else if (c == 1)
                    cells.emplace_back(QDateTime::fromString(v.toString(), Qt::ISODate));
                else
                    cells.emplace_back(v.toDouble());
            }
        }
        benchmark::DoNotOptimize(cells.data());
    }
}

// --- sorting -------------------------------------------------------------------

const char* kSort3 = "L_ZTBH, D_RQ DESC, L_TZLB";

// A double's order-preserving code (-0 as 0).
std::uint64_t RawDoubleCode(double d) {
    // Minus zero compares equal to zero but has the sign bit set, so without this it would get a
    // lower code than zero.
    if (d == 0)
        d = 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // Positive values get the top bit and so rank above negatives; negatives are inverted because
    // their bits grow with magnitude. The codes of -2.0, -1.0 and 1.0 start with hex 3FFF, 400F
    // and BFF0, in ascending order.
    return (bits >> 63) ? ~bits : (bits | (1ULL << 63));
}

// The rows in the order of `keys` (the low `bits` used), equal keys in row
// order: a stable LSD radix sort of (key, row) pairs, 11 bits a pass.
std::vector<std::uint32_t> RawRadixSort(const std::vector<std::uint64_t>& keys, unsigned bits) {
    struct Item {
        std::uint64_t Key;
        std::uint32_t Row;
    };
    const std::size_t n = keys.size();
    std::vector<Item> items(n), spare(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = Item{keys[i], static_cast<std::uint32_t>(i)};
    // One counter for each value of an 11-bit digit.
    std::vector<std::size_t> count(2048);
    // Goes from the lowest digit to the highest, so 54 bits take five passes. With 0 bits, when
    // the keys are equal, there is no pass and the rows keep their order.
    for (unsigned shift = 0; shift < bits; shift += 11) {
        std::fill(count.begin(), count.end(), 0);
        for (const Item& it : items)
            ++count[(it.Key >> shift) & 2047];
        // Turns the counts into start positions: counts of 3, 0 and 2 become 0, 3 and 3.
        std::size_t at = 0;
        for (std::size_t& c : count) {
            const std::size_t here = c;
            c = at;
            at += here;
        }
        // Taking the items in their current order keeps equal digits in that order. Later passes
        // rely on this, since it preserves what the lower digits have sorted.
        for (const Item& it : items)
            spare[count[(it.Key >> shift) & 2047]++] = it;
        // After the swap the newest order is in items, whether the number of passes is odd or
        // even.
        items.swap(spare);
    }
    std::vector<std::uint32_t> perm(n);
    for (std::size_t i = 0; i < n; ++i)
        perm[i] = items[i].Row;
    return perm;
}

// Codes less their smallest; answers the bits the largest needs.
unsigned Rebased(std::vector<std::uint64_t>& codes) {
    // Subtracting the smallest code keeps the order but shortens the keys, which saves radix
    // passes. There must be at least one code, as both iterators are dereferenced.
    const auto [lo, hi] = std::minmax_element(codes.begin(), codes.end());
    // The values are copied first because lo and hi point into the codes that the loop changes.
    const std::uint64_t min = *lo, span = *hi - *lo;
    for (auto& c : codes)
        c -= min;
    unsigned bits = 0;
    // A span of 49 needs 6 bits and a span of 0 none. The test against 64 comes first because
    // shifting a 64-bit value by 64 is undefined.
    while (bits < 64 && (span >> bits) != 0)
        ++bits;
    return bits;
}

std::vector<std::uint32_t> RawSortFloat(const RawColumns& raw) {
    // MakeXml writes EN_JE in each row, so the null flags need no look here.
    const std::vector<double>& je = raw.Reals[5];
    std::vector<std::uint64_t> keys(je.size());
    for (std::size_t i = 0; i < je.size(); ++i)
        keys[i] = RawDoubleCode(je[i]);
    const unsigned bits = Rebased(keys);
    return RawRadixSort(keys, bits);
}

// L_ZTBH, D_RQ DESC, L_TZLB in one word (the ledger's fields fit).
std::vector<std::uint32_t> RawSort3(const RawColumns& raw) {
    const std::size_t n = raw.Ints[0].size();
    std::vector<std::uint64_t> z(n), d(n), k(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Flipping the sign bit makes unsigned order match signed order, with negatives below
        // zero.
        z[i] = static_cast<std::uint64_t>(raw.Ints[0][i]) ^ (1ULL << 63);
        // Inverting the code reverses the order, which is what DESC asks for.
        d[i] = ~RawDoubleCode(raw.Reals[0][i]);
        k[i] = static_cast<std::uint64_t>(raw.Ints[1][i]) ^ (1ULL << 63);
    }
    // At 100,000 rows the account set takes 6 bits, the date 47 (1,000 consecutive days as
    // doubles) and the kind 1, together 54. At 1,000,000 rows the date takes 51 and the sum is 58.
    const unsigned bz = Rebased(z), bd = Rebased(d), bk = Rebased(k);
    // Three fields that do not fit one word give an empty order instead of a wrong one.
    if (bz + bd + bk > 64)
        return {};
    std::vector<std::uint64_t> keys(n);
    // The most significant field is shifted highest; the parts cannot overlap, since Rebased
    // bounds each by its bit count.
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = (((z[i] << bd) | d[i]) << bk) | k[i];
    return RawRadixSort(keys, bz + bd + bk);
}

void BM_SortFloatRaw(benchmark::State& state) {
    const RawColumns& raw = Raw(static_cast<int>(state.range(0)));
    // Computing the codes is part of the timed work, not just the radix passes.
    for (auto _ : state)
        benchmark::DoNotOptimize(RawSortFloat(raw).data());
}

void BM_Sort3Raw(benchmark::State& state) {
    const RawColumns& raw = Raw(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RawSort3(raw).data());
}

void SortBench(benchmark::State& state, const char* sort) {
    RecordsetPtr rs = Recordset::Create(Rows(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the sort with the clock stopped, so that each timed SetSort has to sort; setting
        // the text already in force is the case BM_SortSame measures.
        rs->SetSort(QString());
        state.ResumeTiming();
        rs->SetSort(QLatin1String(sort));
        benchmark::DoNotOptimize(rs->View().Perm);
    }
}

void BM_SortFloat(benchmark::State& state) {
    SortBench(state, "EN_JE");
}
void BM_Sort3(benchmark::State& state) {
    SortBench(state, kSort3);
}

void BM_SortSame(benchmark::State& state) {
    RecordsetPtr rs = Recordset::Create(Rows(static_cast<int>(state.range(0))));
    // The one real sort happens before the loop, and each iteration then sets an equal text again.
    rs->SetSort(QStringLiteral("EN_JE"));
    const QString same = QStringLiteral("EN_JE");
    for (auto _ : state) {
        rs->SetSort(same);
        benchmark::DoNotOptimize(rs->View().Perm);
    }
}

// --- locating ------------------------------------------------------------------

// The limit scans the very columns the recordset holds, so both sides read
// the same memory.
void BM_LocateRaw(benchmark::State& state) {
    const std::shared_ptr<const RowStore> rows = Rows(static_cast<int>(state.range(0)));
    const TColumnData& zc = rows->Column(0);
    const TColumnData& dc = rows->Column(1);
    const TColumnData& kc = rows->Column(2);
    const std::int64_t* z = zc.Ints().data();
    const double* d = dc.Reals().data();
    const std::int64_t* k = kc.Ints().data();
    const std::size_t n = rows->RowCount();
    // The key sought is that of the last row and keys are unique, so the scan passes over all rows
    // before it matches. The store must not be empty.
    const std::size_t last = n - 1;
    const std::int64_t kz = z[last], kk = k[last];
    const double kd = d[last];
    for (auto _ : state) {
        std::size_t found = 0;
        // The values are compared first, so the null flags are looked at only in a row where all
        // three agree.
        for (std::size_t i = 0; i < n; ++i)
            if (z[i] == kz && d[i] == kd && k[i] == kk && !zc.IsNull(i) && !dc.IsNull(i) &&
                !kc.IsNull(i)) {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}

void BM_Locate(benchmark::State& state) {
    auto* ds = new TADODataSet(nullptr);
    ds->SetRecordset(Recordset::Create(Rows(static_cast<int>(state.range(0)))));
    // Takes the key from the last record, the same target as in BM_LocateRaw.
    ds->Last();
    const Variant key = VarArrayOf({ds->FieldByName(QStringLiteral("L_ZTBH"))->Value(),
                                    ds->FieldByName(QStringLiteral("D_RQ"))->Value(),
                                    ds->FieldByName(QStringLiteral("L_TZLB"))->Value()});
    const QString fields = QStringLiteral("L_ZTBH;D_RQ;L_TZLB");
    for (auto _ : state) {
        // Leaves the record found by the previous iteration, so that no search starts on its own
        // target; the move is part of the timed work.
        ds->First();
        const bool found = ds->Locate(fields, key, loCaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
    // Record numbers start at 1, so the last record's number equals the count. This is checked
    // once, outside the timed loop.
    if (ds->RecNo() != ds->RecordCount())
        state.SkipWithError("Locate found the wrong record");
    ds->Free();
}

// --- display texts ---------------------------------------------------------------

// The limit: std::to_chars with eight decimals, thousands separators, trailing
// zeros cut down to two decimals, as a QString.
QString RawFormat(double v) {
    // Large enough for these amounts, which stay within 100,000,000 and have eight decimals; far
    // larger doubles would need more characters.
    char digits[64];
    // The sign is left out here and written separately, so that it does not disturb the grouping
    // of digits.
    const auto r =
        std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::fixed, 8);
    const int len = static_cast<int>(r.ptr - digits);
    const int point =
        static_cast<int>(static_cast<const char*>(std::memchr(digits, '.', len)) - digits);
    char out[96];
    int o = 0;
    if (v < 0)
        out[o++] = '-';
    for (int i = 0; i < point; ++i) {
        out[o++] = digits[i];
        // Counts the integer digits still to come; a separator follows when that is a positive
        // multiple of three, so 1234567 becomes 1,234,567.
        const int left = point - 1 - i;
        if (left > 0 && left % 3 == 0)
            out[o++] = ',';
    }
    int end = len;
    // Stops with the point and two decimals left: 1234.50000000 ends as 1,234.50, while 0.12345000
    // keeps 0.12345.
    while (end > point + 3 && digits[end - 1] == '0')
        --end;
    for (int i = point; i < end; ++i)
        out[o++] = digits[i];
    return QString::fromLatin1(out, o);
}

void BM_TextRaw(benchmark::State& state) {
    const RawColumns& raw = Raw(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qsizetype total = 0;
        // Adding up the lengths uses each string, so that the formatting cannot be optimized away.
        for (double v : raw.Reals[5])
            total += RawFormat(v).size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_Text(benchmark::State& state) {
    auto* ds = new TADODataSet(nullptr);
    ds->SetEnableBCD(false);
    ds->SetRecordset(Recordset::Create(Rows(static_cast<int>(state.range(0)))));
    // The name is in lower case while the column is EN_JE, so this relies on a lookup that ignores
    // case.
    auto* field = dynamic_cast<TNumericField*>(ds->FieldByName(QStringLiteral("en_je")));
    field->SetDisplayFormat(QStringLiteral(",##0.00######"));
    // Sets default separators for the run, so that the text can be compared with RawFormat, which
    // writes a comma and a point; ResetNumberFormat ends this below.
    TNumberFormat separators;
    SetNumberFormat(separators);
    const int n = ds->RecordCount();
    for (auto _ : state) {
        qsizetype total = 0;
        for (int r = 1; r <= n; ++r) {
            // The scope makes record r the one the field reads, for this pass of the loop.
            TDataSet::ActiveRecordScope scope(*ds, r);
            total += field->DisplayText().size();
        }
        benchmark::DoNotOptimize(total);
    }
    // Compares both sides on the last record after timing, so that a ratio between different texts
    // is reported as an error.
    ds->SetRecNo(n);
    if (field->DisplayText() != RawFormat(field->AsFloat()))
        state.SkipWithError("DisplayText differs from the limit's text");
    ResetNumberFormat();
    ds->Free();
}

// Each measurement at both sizes, with a fixed number of iterations so that
// the whole program runs in some tens of seconds, repeated so that the ratio
// can use the fastest repetition of each side (the machine may be busy).
void Register(const char* name, void (*fn)(benchmark::State&), int smallIterations,
              int largeIterations, int repetitions) {
    RegisterRows(name, fn, kSmall, smallIterations)->Repetitions(repetitions);
    RegisterRows(name, fn, kLarge, largeIterations)->Repetitions(repetitions);
}

// The names must match those main uses for its ratios. Iterations drop at the larger size to bound
// the running time, and the slow BM_XmlQt runs once.
void RegisterAll() {
    Register("BM_XmlRaw", BM_XmlRaw, 5, 2, 2);
    Register("BM_XmlRead", BM_XmlRead, 5, 2, 2);
    Register("BM_XmlQt", BM_XmlQt, 1, 1, 1);
    Register("BM_SortFloatRaw", BM_SortFloatRaw, 10, 3, 3);
    Register("BM_SortFloat", BM_SortFloat, 10, 3, 3);
    Register("BM_Sort3Raw", BM_Sort3Raw, 10, 3, 3);
    Register("BM_Sort3", BM_Sort3, 10, 3, 3);
    Register("BM_SortSame", BM_SortSame, 1000, 1000, 1);
    Register("BM_LocateRaw", BM_LocateRaw, 400, 40, 5);
    Register("BM_Locate", BM_Locate, 400, 40, 5);
    Register("BM_TextRaw", BM_TextRaw, 10, 2, 3);
    Register("BM_Text", BM_Text, 10, 2, 3);
}

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    // glibc counts blocks from its arenas and those it maps directly in separate fields; large
    // columns may be in either, so both are added.
    return m.uordblks + m.hblkhd;
}

// Bytes the rows of `rows` ledger rows take, read from their document.
double RecordsetBytes(int rows) {
    // The document is fetched before the first reading of the heap, so that building it on a first
    // call is not counted as the recordset's memory.
    const QByteArray& xml = Xml(rows);
    const std::size_t before = HeapInUse();
    RecordsetPtr rs = AdoXml::Read(xml);
    // Taken while rs is alive; temporary memory the reader has already released does not count.
    const std::size_t after = HeapInUse();
    return static_cast<double>(after - before);
}

} // namespace

// Exits with 0 when no run failed and each ratio is within its limit, 1 otherwise, and 2 for bad
// arguments.
int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows, so whatever is left is an error and nothing is
    // measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // The documents are made before any measurement.
    Xml(kSmall);
    Xml(kLarge);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<TRatioCheck> checks;
    const auto ratio = [&](const char* label, const char* mine, const char* limit, int n,
                           double max) {
        // Adds the argument to the name as the reporter does, giving keys such as
        // "BM_XmlRead/100000".
        const std::string suffix = "/" + std::to_string(n);
        AddRatio(checks, reporter, label + (" at " + std::to_string(n)), mine + suffix,
                 limit + suffix, max);
    };
    for (int n : {kSmall, kLarge}) {
        ratio("ADO XML read / pugixml + from_chars", "BM_XmlRead", "BM_XmlRaw", n, 1.5);
        // Three times faster means at most a third of the time, so the goal becomes an upper bound
        // like the others.
        ratio("ADO XML read / QXmlStreamReader + QVariant", "BM_XmlRead", "BM_XmlQt", n, 1.0 / 3);
        ratio("Sort EN_JE / LSD radix sort", "BM_SortFloat", "BM_SortFloatRaw", n, 1.5);
        ratio("Sort three fields / LSD radix sort", "BM_Sort3", "BM_Sort3Raw", n, 1.5);
        // Here the limit is another benchmark of the product: the repeated call may take one
        // hundredth of a real sort.
        ratio("Sort same text / Sort EN_JE", "BM_SortSame", "BM_SortFloat", n, 0.01);
        ratio("Locate three fields / linear scan", "BM_Locate", "BM_LocateRaw", n, 2.0);
        ratio("DisplayText ,##0.00###### / to_chars", "BM_Text", "BM_TextRaw", n, 2.0);
    }
    // Memory is not a registered benchmark that a filter could select, so it is measured only when
    // the filter lets everything run.
    const std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "." || filter == "all")
        for (int n : {kSmall, kLarge}) {
            // Raw bytes: eight 8-byte values and eight null flags per row.
            const double raw = static_cast<double>(n) * (8 * 8 + 8);
            // The raw size is 72 bytes a row, or 7.2 million at 100,000 rows, so the recordset may
            // take up to 10.8 million.
            checks.push_back({"Recordset memory / raw columns at " + std::to_string(n),
                              RecordsetBytes(n) / raw, 1.5});
        }

    // A failed run counts as one more failure, because its ratio may be absent from the table and
    // would otherwise go unnoticed.
    const int failures = (reporter.Errors ? 1 : 0) + PrintChecks(checks);
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
