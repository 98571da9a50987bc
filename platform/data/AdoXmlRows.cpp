/*
 * Fills a column store from parsed XML. Schema has to run first: it turns the declarations into
 * store columns, with a reader entry and a name lookup for each. Rows then appends one cell to
 * every column for each row element. For parallel reading, Fork gives an empty reader with the
 * same columns and Join appends its cells here. Finish commits the rows and hands out the store;
 * an error in the document leaves through Fail as an exception.
 */
#include "AdoXmlRows.h"

#include <algorithm>
#include <cstring>

#include "AdoXmlNames.h"
#include "AdoXmlTypes.h"

namespace AdoXml {

void TRowReader::ReadSchema(pugi::xml_node elementType) {
    struct Pending {
        TColumnInfo Info;
        std::string XmlName;
        int Number;
        bool Base64;
    };
    // Columns are collected before the first is added, since rs:number may order them differently
    // from the document and AddColumn hands out the indexes.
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
            // An absent attribute keeps the default, while a present one that is no flag refuses
            // the document.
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
            // Clamped before narrowing, so a huge number cannot wrap: 5000000000 becomes
            // 1073741824 and -7 becomes -1. An absent attribute gives 0.
            return static_cast<int>(std::clamp<std::int64_t>(v, -1, 1 << 30));
        };
        Pending p;
        p.XmlName = nameAttr.value();
        p.Info.XmlName = Text(nameAttr.value());
        // rs:name (a prefixed "name") gives the field name when present.
        QString fieldName = p.Info.XmlName;
        // The colon tells rs:name from the plain name, as both have the same local name. With
        // name='c0' rs:name='L_ZTBH' the field is L_ZTBH, while the rows still carry c0.
        for (pugi::xml_attribute x = a.first_attribute(); x; x = x.next_attribute())
            if (std::strchr(x.name(), ':') && LocalName(x.name()) == "name" && *x.value())
                fieldName = Text(x.value());
        p.Info.Name = fieldName;
        // Without rs:number a column takes its place among the AttributeType elements, counted
        // from 1.
        p.Number = get("number") ? number("number") : order;
        const bool fixed = flag("fixedlength", false);
        const bool isLong = flag("long", false);
        const pugi::xml_attribute dt = get("type");
        const pugi::xml_attribute db = get("dbtype");
        const std::string_view dtType = dt ? std::string_view(dt.value()) : std::string_view();
        if (!TypeOfSpelling(dtType, db ? std::string_view(db.value()) : std::string_view(), fixed,
                            isLong, p.Info.Type))
            Fail(QStringLiteral("column '%1' has the unknown data type '%2'")
                     .arg(fieldName, Text(dt.value())));
        // The ADO type does not tell base64 from other binary texts, so this is carried separately
        // into the column's Kind.
        p.Base64 = dtType == "bin.base64";
        p.Info.DefinedSize = number("maxLength");
        p.Info.Precision = number("precision");
        p.Info.NumericScale = number("scale");
        FieldAttributeEnum attrs = 0;
        if (flag("nullable", false))
            attrs |= adFldIsNullable;
        // The one flag that is true when absent: a schema has to say that a column cannot be null.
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
    // The sort is stable, so columns with equal numbers keep their document order: numbers 2, 1, 2
    // give the second column, then the first, then the third.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& x, const Pending& y) { return x.Number < y.Number; });
    FColumns.reserve(pending.size());
    for (Pending& p : pending) {
        if (FStore->IndexOf(p.Info.Name) >= 0)
            Fail(QStringLiteral("the schema declares the column '%1' twice").arg(p.Info.Name));
        TColumnReader c;
        c.Index = FStore->AddColumn(p.Info);
        c.XmlName = std::move(p.XmlName);
        c.Kind = TValueKind::Of(p.Info.Type, p.Base64);
        FColumns.push_back(std::move(c));
    }
    // Field names were checked above, but two columns with different rs:name values can still
    // share one attribute name, which would leave a row's value with two owners.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (!FByName.emplace(FColumns[i].XmlName, i).second)
            Fail(QStringLiteral("the schema declares the attribute '%1' twice")
                     .arg(Text(FColumns[i].XmlName.c_str())));
}

// Never returns, because Fail throws. The message gives the field name, which may differ from the
// attribute in the row.
void TRowReader::BadValue(const TColumnReader& c, const char* text, std::size_t rowNumber) {
    Fail(QStringLiteral("row %1, column '%2': the value '%3' is not a valid %4")
             .arg(rowNumber)
             .arg(FStore->Info(c.Index).Name, Text(text),
                  QLatin1String(ValueTypeName(c.Kind.Type))));
}

void TRowReader::Schema(pugi::xml_node root) {
    const pugi::xml_node schema = Child(root, "Schema");
    if (!schema)
        Fail(QStringLiteral("the document has no rowset schema (s:Schema)"));
    // The loop does not stop at a match, so the last ElementType named 'row' counts.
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

// Keeps all columns equally long: each gets exactly one cell per row, either the attribute's value
// or a null. LastRow records which row last wrote to a column, so nothing has to be cleared
// between rows.
void TRowReader::ReadRow(pugi::xml_node n) {
    const std::size_t rowNumber = ++FRowNumber;
    const std::size_t columnCount = FColumns.size();
    std::size_t expect = 0;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        std::size_t index = expect;
        // Attributes usually come in column order, so the next column is tried before the map.
        // With columns A, B, C and a row holding A and C, A matches at 0, the guess 1 fails for C,
        // the map gives 2, and B gets a null below.
        if (index >= columnCount || std::strcmp(FColumns[index].XmlName.c_str(), name)) {
            const auto it = FByName.find(std::string_view(name));
            if (it == FByName.end())
                Fail(QStringLiteral("row %1: the attribute '%2' (value '%3') belongs to "
                                    "no column of the schema")
                         .arg(rowNumber)
                         .arg(Text(name), Text(a.value())));
            index = it->second;
        }
        TColumnReader& c = FColumns[index];
        // pugixml accepts a repeated attribute, and a second cell would shift this column against
        // the others for all later rows.
        if (c.LastRow == rowNumber)
            Fail(QStringLiteral("row %1: column '%2' has two values")
                     .arg(rowNumber)
                     .arg(FStore->Info(c.Index).Name));
        c.LastRow = rowNumber;
        if (!AppendValue(c.Kind, a.value(), FStore->Column(c.Index)))
            BadValue(c, a.value(), rowNumber);
        expect = index + 1;
    }
    for (const TColumnReader& c : FColumns)
        if (c.LastRow != rowNumber)
            FStore->Column(c.Index).AppendNull();
}

// The rows among `first` and its following siblings: z:row elements of
// rs:data, of an rs:insert and of an rs:update (its current values; the
// rs:original inside holds the values before); an rs:delete's rows are gone.
void TRowReader::ReadRowsFrom(pugi::xml_node first, bool inData) {
    for (pugi::xml_node n = first; n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        // Passing false below limits the descent to one level: an insert or update inside another
        // is skipped, and so is rs:original, whose name matches nothing here.
        const std::string_view local = LocalName(n.name());
        if (local == "row")
            ReadRow(n);
        else if (inData && (local == "insert" || local == "update"))
            ReadRowsFrom(n.first_child(), false);
    }
}

void TRowReader::Rows(pugi::xml_node first) {
    ReadRowsFrom(first, true);
}

std::unique_ptr<TRowSink> TRowReader::Fork() const {
    auto part = std::make_unique<TRowReader>();
    // Columns are added in the same order, so the indexes copied with FColumns hold for the new
    // store too, and Join can pair columns by position.
    for (int i = 0; i < FStore->ColumnCount(); ++i)
        part->FStore->AddColumn(FStore->Info(i));
    part->FColumns = FColumns;
    for (std::size_t i = 0; i < part->FColumns.size(); ++i) {
        // The copy brings this reader's row marks along. A leftover mark of 5 would make the
        // fork's own fifth row look as if it had two values.
        part->FColumns[i].LastRow = 0;
        part->FByName.emplace(part->FColumns[i].XmlName, i);
    }
    return part;
}

// The sink has to come from Fork, as the cast is unchecked. Cells go to the end of each column, so
// parts must be joined in document order.
void TRowReader::Join(TRowSink& sink) {
    const auto& part = static_cast<const TRowReader&>(sink);
    for (int i = 0; i < FStore->ColumnCount(); ++i)
        FStore->Column(i).AppendColumn(part.FStore->Column(i));
    // Keeps later row numbers in step: after 100 rows here and a part of 40, the next row read is
    // 141.
    FRowNumber += part.FRowNumber;
}

std::shared_ptr<RowStore> TRowReader::Finish() {
    // Cells went straight into the columns, so the commit waits until the last row is read or
    // joined. The reader still shares the store it returns, so this is the final call.
    FStore->CommitRows();
    FStore->ShrinkToFit();
    return FStore;
}

} // namespace AdoXml
