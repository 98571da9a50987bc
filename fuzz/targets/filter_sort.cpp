// Fuzz target: a recordset's Filter criteria and Sort texts, on a small fixed
// recordset with a column of every storage (nulls, a hidden column, a name
// with a blank and a Chinese name among them). The input is the filter text,
// a line feed, and the sort text. Properties checked:
// - the only failure is EDatabaseError, and it leaves the view as it was;
// - the view is a set of distinct stored rows, the filtered rows are the
//   same with and without the sort, and a clone reads the same rows;
// - the sorted view is the filtered rows sorted stably by the keys (nulls
//   first ascending, texts without regard to case).

#include <algorithm>
#include <compare>
#include <vector>

#include "FuzzSupport.h"
#include "data/AdoXml.h"

namespace {

const char* const kRows = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
 xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
 xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>
<s:AttributeType name='L_ZTBH'><s:datatype dt:type='int'/></s:AttributeType>
<s:AttributeType name='D_RQ'><s:datatype dt:type='dateTime'/></s:AttributeType>
<s:AttributeType name='EN_JE'><s:datatype dt:type='number' rs:dbtype='numeric' rs:scale='6'/></s:AttributeType>
<s:AttributeType name='VC_MC'><s:datatype dt:type='string'/></s:AttributeType>
<s:AttributeType name='B_YX'><s:datatype dt:type='boolean'/></s:AttributeType>
<s:AttributeType name='BIN'><s:datatype dt:type='bin.hex'/></s:AttributeType>
<s:AttributeType name='c7' rs:name='Field Name'><s:datatype dt:type='r8'/></s:AttributeType>
<s:AttributeType name='c8' rs:name='&#x91D1;&#x989D;'><s:datatype dt:type='i8'/></s:AttributeType>
<s:AttributeType name='L_ID' rs:hidden='true'><s:datatype dt:type='ui1'/></s:AttributeType>
<s:AttributeType name='T_SJ'><s:datatype dt:type='time'/></s:AttributeType>
</s:ElementType></s:Schema><rs:data>
<z:row L_ZTBH='1' D_RQ='2024-01-31T00:00:00' EN_JE='1.5' VC_MC='abc' B_YX='true' BIN='00ff' c7='-0' c8='9223372036854775807' L_ID='1' T_SJ='12:30:00'/>
<z:row L_ZTBH='2' D_RQ='2024-02-29T12:00:00' EN_JE='-2.25' VC_MC='ABC' B_YX='false' c7='1e300' c8='-9223372036854775808' L_ID='2'/>
<z:row L_ZTBH='3' EN_JE='0' VC_MC='O&apos;Brien*%' c7='nan' c8='0' L_ID='3' T_SJ='00:00:00'/>
<z:row L_ZTBH='-2147483648' D_RQ='1899-12-30T00:00:00' VC_MC='' B_YX='1' BIN='' L_ID='4'/>
<z:row D_RQ='1800-01-01T06:00:00' EN_JE='123456789.123456' VC_MC='&#x98CE;&#x9669;&#x91D1; &#x8BA1;&#x63D0;' c7='inf' L_ID='5'/>
<z:row L_ZTBH='2147483647' VC_MC='&#x1F600; x' B_YX='0' c8='42' L_ID='6' T_SJ='23:59:59.999'/>
</rs:data></xml>)";

const RecordsetPtr& Fixed() {
    static const RecordsetPtr rows = AdoXml::Read(QByteArray(kRows));
    return rows;
}

std::vector<std::uint32_t> ViewRows(const Recordset& rs) {
    std::vector<std::uint32_t> rows;
    for (int p = 1; p <= rs.RecordCount(); ++p)
        rows.push_back(rs.RowAt(p));
    return rows;
}

void CheckView(const Recordset& rs) {
    std::vector<std::uint32_t> rows = ViewRows(rs);
    std::sort(rows.begin(), rows.end());
    fuzz::Check(std::adjacent_find(rows.begin(), rows.end()) == rows.end(),
                "a view holds each row once");
    fuzz::Check(rows.empty() || rows.back() < rs.Rows().RowCount(), "a view holds stored rows");
}

// The documented order of two stored rows by one key: nulls first (last
// descending), numbers and dates by value, texts without regard to case,
// false before true, bytes as unsigned; -1, 0 or 1.
int CompareCells(const RowStore& store, const TSortKey& key, std::uint32_t a, std::uint32_t b) {
    const TColumnData& c = store.Column(key.Column);
    int order = 0;
    if (c.IsNull(a) || c.IsNull(b)) {
        order = c.IsNull(a) == c.IsNull(b) ? 0 : (c.IsNull(a) ? -1 : 1);
    } else {
        switch (c.Storage()) {
        case TColumnStorage::Integer:
            order = c.Int(a) < c.Int(b) ? -1 : (c.Int(b) < c.Int(a) ? 1 : 0);
            break;
        case TColumnStorage::Float:
        case TColumnStorage::Date: {
            // NaN ordered by IEEE total order; -0 equals +0.
            const double x = c.Real(a) == 0 ? 0.0 : c.Real(a);
            const double y = c.Real(b) == 0 ? 0.0 : c.Real(b);
            const auto o = std::strong_order(x, y);
            order = o < 0 ? -1 : (o > 0 ? 1 : 0);
            break;
        }
        case TColumnStorage::Boolean:
            order = static_cast<int>(c.Bool(a)) - static_cast<int>(c.Bool(b));
            break;
        case TColumnStorage::Text:
            order = c.Text(a).compare(c.Text(b), Qt::CaseInsensitive);
            order = order < 0 ? -1 : (order > 0 ? 1 : 0);
            break;
        case TColumnStorage::Binary: {
            const QByteArray x = c.Bytes(a), y = c.Bytes(b);
            order = x < y ? -1 : (y < x ? 1 : 0);
            break;
        }
        }
    }
    return key.Descending ? -order : order;
}

// The view the sort must give: the filtered rows in stored order, sorted
// stably by the keys.
std::vector<std::uint32_t> ExpectedOrder(const Recordset& rs, const QString& sort,
                                         std::vector<std::uint32_t> rows) {
    std::sort(rows.begin(), rows.end());
    const TSortOrder order(sort, rs.Rows());
    std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const TSortKey& key : order.Keys())
            if (const int o = CompareCells(rs.Rows(), key, a, b))
                return o < 0;
        return false;
    });
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<QString> parts = fuzz::Split(fuzz::Utf8(data, size), u'\n', 2);
    const QString filter = parts[0];
    const QString sort = parts.size() > 1 ? parts[1] : QString();

    const RecordsetPtr rs = Fixed()->Clone();
    const auto unchanged = [&](const char* what, const std::vector<std::uint32_t>& view,
                               const QString& filterText, const QString& sortText) {
        fuzz::Check(ViewRows(*rs) == view && rs->Filter() == filterText && rs->Sort() == sortText,
                    what);
    };

    bool filtered = false;
    {
        const std::vector<std::uint32_t> view = ViewRows(*rs);
        try {
            rs->SetFilter(filter);
            filtered = true;
        } catch (const EDatabaseError&) {
            unchanged("a refused filter leaves the view", view, QString(), QString());
        }
    }
    CheckView(*rs);
    std::vector<std::uint32_t> selected = ViewRows(*rs);

    bool sorted = false;
    {
        const std::vector<std::uint32_t> view = ViewRows(*rs);
        const QString filterText = rs->Filter();
        try {
            rs->SetSort(sort);
            sorted = true;
        } catch (const EDatabaseError&) {
            unchanged("a refused sort leaves the view", view, filterText, QString());
        }
    }
    CheckView(*rs);
    std::vector<std::uint32_t> after = ViewRows(*rs);
    std::sort(selected.begin(), selected.end());
    std::sort(after.begin(), after.end());
    fuzz::Check(selected == after, "sorting keeps the filtered rows");
    if (sorted)
        fuzz::Check(ViewRows(*rs) == ExpectedOrder(*rs, sort, selected),
                    "the sort orders rows by their keys", sort);

    // Walk the view and read every field, as a grid would.
    for (rs->MoveFirst(); !rs->adoEOF(); rs->MoveNext())
        for (int c = 0; c < rs->Fields().Count(); ++c)
            (void)rs->Fields().Item(c).Value();

    // The same texts on a fresh clone, in the other order, give the same rows.
    if (filtered && sorted) {
        const RecordsetPtr other = Fixed()->Clone();
        other->SetSort(sort);
        other->SetFilter(filter);
        fuzz::Check(ViewRows(*other) == ViewRows(*rs), "sort then filter equals filter then sort");
    }
    return 0;
}
