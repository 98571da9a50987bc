// Fuzz target: TXMLOperator, the parameter document editor. The input is
// either an XML text alone, which is then given the module's four query
// values, or fields separated by the byte 0x01: the XML text, the path, and
// name/value pairs for one SetElement. Properties checked:
// - the only failure is EXMLOperatorError, and a refused SetElement leaves
//   the document's text as it was;
// - the text of an accepted document parses again, and after SetElement
//   each named element below the path holds exactly the value given (the
//   last value of a name given twice).

#include <pugixml.hpp>

#include "FuzzSupport.h"
#include "lwfalib/lwXMLOperator.h"

namespace {

constexpr unsigned kOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments;

void CheckValues(const QString& xml, const QString& path, const QStringList& names,
                 const QStringList& values) {
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), kOptions, pugi::encoding_utf8);
    fuzz::Check(static_cast<bool>(parsed), "the edited document is XML", xml);
    pugi::xml_node node = document.document_element();
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts))
        node = node.child(step.toUtf8().constData());
    fuzz::Check(static_cast<bool>(node), "the path element exists", xml);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.lastIndexOf(names[i]) != i)
            continue;
        const pugi::xml_node element = node.child(names[i].toUtf8().constData());
        fuzz::Check(static_cast<bool>(element), "the named element exists", names[i] + u'\n' + xml);
        // Compared as UTF-8 bytes: QString::fromUtf8 would drop a leading U+FEFF.
        const QByteArray read(element.text().get());
        fuzz::Check(read == values[i].toUtf8(), "the element holds the value set",
                    names[i] + u'=' + values[i] + QStringLiteral("\nread: ") +
                        QString::fromUtf8(read) + u'\n' + xml);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = fuzz::Utf8(data, size);
    const std::vector<QString> fields = fuzz::Split(input, QChar(1), 64);

    QString path;
    QStringList names, values;
    if (fields.size() == 1) {
        names = {QStringLiteral("ztbh"), QStringLiteral("begindate"), QStringLiteral("enddate"),
                 QStringLiteral("l_tzlb")};
        values = {QStringLiteral("1,2"), QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"),
                  QStringLiteral("0")};
    } else {
        path = fields[1];
        for (std::size_t i = 2; i + 1 < fields.size(); i += 2) {
            names << fields[i];
            values << fields[i + 1];
        }
    }

    std::unique_ptr<TXMLOperator> op;
    try {
        op = std::make_unique<TXMLOperator>(fields[0]);
    } catch (const EXMLOperatorError&) {
        return 0;
    }
    const QString before = op->DOMDocument()->xml();
    try {
        TXMLOperator again(before);
        fuzz::Check(again.DOMDocument()->xml() == before, "a document's text reads back the same",
                    before);
    } catch (const EXMLOperatorError& e) {
        fuzz::Violated("a document's text parses again", e.Message() + u'\n' + before);
    }

    try {
        op->SetElement(path, names, values, QString(), 0);
    } catch (const EXMLOperatorError&) {
        fuzz::Check(op->DOMDocument()->xml() == before, "a refused SetElement changes nothing");
        return 0;
    }
    CheckValues(op->DOMDocument()->xml(), path, names, values);
    return 0;
}
