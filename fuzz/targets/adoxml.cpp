// Fuzz target: the ADO persisted-XML reader, as the module meets it
// (XmlToRecordSet on the business method's text answer) and on raw bytes
// (AdoXml::Read). Properties checked for every input:
// - the only failure is EAdoXmlError, and XmlToRecordSet then leaves its
//   output as it was;
// - valid UTF-8 reads the same way as bytes, as the business method's UTF-8
//   result variant and as text;
// - the rows of a document that reads show in an ADO data set (every field's
//   text, with display formats) without a failure;
// - every text cell holds exactly the characters of its attribute;
// - a document that reads writes (AdoXml::Write) into a document that reads
//   back to the same columns and values; the rows written straight from the
//   store (AdoXml::WriteRows) are the same bytes.

#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>

#include "FuzzSupport.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "data/AdoXmlWriter.h"
#include "lwfalib/lwXmlToRecordSet.h"

namespace {

bool SameCell(const TColumnData& a, const TColumnData& b, std::uint32_t row) {
    if (a.IsNull(row) != b.IsNull(row))
        return false;
    if (a.IsNull(row))
        return true;
    switch (a.Storage()) {
    case TColumnStorage::Integer:
        return a.Int(row) == b.Int(row);
    case TColumnStorage::Float:
    case TColumnStorage::Date: {
        const double x = a.Real(row), y = b.Real(row);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case TColumnStorage::Boolean:
        return a.Bool(row) == b.Bool(row);
    case TColumnStorage::Text:
        return a.Text(row) == b.Text(row);
    case TColumnStorage::Binary:
        return a.Bytes(row) == b.Bytes(row);
    }
    return false;
}

std::string_view Local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The text cells against the document's own attribute values (the rows of
// rs:data and of an rs:insert in it, as the reader takes them).
void CheckTexts(const QByteArray& bytes, const Recordset& read) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                         pugi::encoding_utf8))
        fuzz::Violated("a document that reads is XML");
    pugi::xml_node data;
    for (pugi::xml_node n : doc.document_element().children())
        if (n.type() == pugi::node_element && Local(n.name()) == "data") {
            data = n;
            break;
        }
    // In document order: rs:data's rows and those of an rs:insert or an
    // rs:update in it (not of its rs:original); an rs:delete's are gone.
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node n : data.children()) {
        if (n.type() != pugi::node_element)
            continue;
        const std::string_view local = Local(n.name());
        if (local == "row")
            rows.push_back(n);
        else if (local == "insert" || local == "update")
            for (pugi::xml_node m : n.children())
                if (m.type() == pugi::node_element && Local(m.name()) == "row")
                    rows.push_back(m);
    }
    const RowStore& store = read.Rows();
    fuzz::Check(rows.size() == store.RowCount(), "every z:row is a row");
    for (int c = 0; c < store.ColumnCount(); ++c) {
        if (store.Column(c).Storage() != TColumnStorage::Text)
            continue;
        const QByteArray name = store.Info(c).XmlName.toUtf8();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const pugi::xml_attribute a = rows[r].attribute(name.constData());
            if (!a)
                continue;
            fuzz::Check(store.Column(c).Text(r).toString().toUtf8() == QByteArray(a.value()),
                        "a text cell holds its attribute's characters",
                        QStringLiteral("column %1, row %2").arg(store.Info(c).Name).arg(r));
        }
    }
}

// An ADO data set over the rows, with display formats, every field's text
// read on every record.
void ShowRows(const RecordsetPtr& rows) {
    TADODataSet* ds = Create<TADODataSet>(nullptr);
    try {
        ds->SetRecordset(rows);
        for (int i = 0; i < ds->FieldCount(); ++i) {
            if (auto* number = dynamic_cast<TNumericField*>(ds->Fields().Fields(i)))
                number->SetDisplayFormat(QStringLiteral(",##0.00##"));
            else if (auto* date = dynamic_cast<TDateTimeField*>(ds->Fields().Fields(i)))
                date->SetDisplayFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"));
        }
        for (ds->First(); !ds->Eof(); ds->Next())
            for (int i = 0; i < ds->FieldCount(); ++i) {
                (void)ds->Fields().Fields(i)->DisplayText();
                (void)ds->Fields().Fields(i)->AsString();
            }
    } catch (const Exception& e) {
        ds->Free();
        fuzz::Violated("the rows of a document that reads show", e.Message());
    }
    ds->Free();
}

void CheckRoundTrip(const Recordset& read) {
    const RowStore& first = read.Rows();
    const QByteArray written = AdoXml::Write(read);
    fuzz::Check(AdoXml::WriteRows(first) == written, "the store's rows write as its recordset's");
    RecordsetPtr again;
    try {
        again = AdoXml::Read(written);
    } catch (const EAdoXmlError& e) {
        fuzz::Violated("a written document reads back",
                       e.Message() + u'\n' + QString::fromUtf8(written));
    }
    const RowStore& second = again->Rows();
    fuzz::Check(second.ColumnCount() == first.ColumnCount(), "written columns read back");
    fuzz::Check(second.RowCount() == first.RowCount(), "written rows read back");
    for (int c = 0; c < first.ColumnCount(); ++c) {
        fuzz::Check(second.Info(c).Name == first.Info(c).Name, "a written column keeps its name",
                    first.Info(c).Name + QStringLiteral(" / ") + second.Info(c).Name);
        fuzz::Check(second.Column(c).Storage() == first.Column(c).Storage(),
                    "a written column keeps its storage", first.Info(c).Name);
        fuzz::Check(second.Info(c).Hidden() == first.Info(c).Hidden(),
                    "a written column stays hidden or shown", first.Info(c).Name);
        for (std::size_t r = 0; r < first.RowCount(); ++r)
            fuzz::Check(SameCell(first.Column(c), second.Column(c), static_cast<std::uint32_t>(r)),
                        "a written value reads back",
                        QStringLiteral("column %1, row %2\n").arg(first.Info(c).Name).arg(r) +
                            QString::fromUtf8(written));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);

    RecordsetPtr fromBytes;
    try {
        fromBytes = AdoXml::Read(bytes);
    } catch (const EAdoXmlError&) {
    }
    // The answer as the module gets it: a UTF-8 result variant.
    RecordsetPtr fromVariant;
    try {
        XmlToRecordSet(Variant::FromUtf8(bytes), fromVariant);
    } catch (const EAdoXmlError&) {
    }
    fuzz::Check((fromVariant != nullptr) == (fromBytes != nullptr) &&
                    (!fromBytes || (fromVariant->RecordCount() == fromBytes->RecordCount() &&
                                    fromVariant->Fields().Count() == fromBytes->Fields().Count())),
                "the UTF-8 result variant reads as the bytes");

    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    const bool validUtf8 = !decoder.hasError();

    const RecordsetPtr before = Recordset::Create(std::make_shared<RowStore>());
    RecordsetPtr fromText = before;
    bool textRead = true;
    try {
        XmlToRecordSet(text, fromText);
    } catch (const EAdoXmlError&) {
        textRead = false;
        fuzz::Check(fromText == before, "a failed XmlToRecordSet keeps its output");
    }

    if (validUtf8 && !bytes.startsWith("\xEF\xBB\xBF")) {
        fuzz::Check(textRead == (fromBytes != nullptr), "bytes and text read alike");
        if (fromBytes)
            fuzz::Check(fromBytes->RecordCount() == fromText->RecordCount() &&
                            fromBytes->Fields().Count() == fromText->Fields().Count(),
                        "bytes and text give the same rows");
    }

    if (fromBytes && validUtf8)
        CheckTexts(bytes, *fromBytes);
    if (fromBytes) {
        // Walk the rows as a data set would, and as the grid shows them.
        for (fromBytes->MoveFirst(); !fromBytes->adoEOF(); fromBytes->MoveNext())
            for (int c = 0; c < fromBytes->Fields().Count(); ++c)
                (void)fromBytes->Fields().Item(c).Value();
        ShowRows(fromBytes->Clone());
        CheckRoundTrip(*fromBytes);
    }
    return 0;
}
