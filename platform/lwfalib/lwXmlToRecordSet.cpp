/*
 * Four entry points for one conversion: all end in AdoXml::Read, and its result is moved into
 * `out`. ANSI bytes are decoded from GBK to wide text first.
 */
#include "lwXmlToRecordSet.h"

#include <QStringDecoder>

#include "data/AdoXml.h"

// Each reads first and assigns afterwards: a failure leaves `out` as it came.

void XmlToRecordSet(const Variant& xml, RecordsetPtr& out) {
    if (xml.Type() == varUTF8String) {
        RecordsetPtr rows = AdoXml::Read(xml.AsUtf8());
        out = std::move(rows);
        return;
    }
    XmlToRecordSet(xml.AsString(), out);
}

void XmlToRecordSet(Variant&& xml, RecordsetPtr& out) {
    if (xml.Type() != varUTF8String) {
        const Variant text = std::move(xml);
        xml = Variant();
        XmlToRecordSet(text, out);
        return;
    }
    QByteArray bytes = xml.AsUtf8();
    // With the variant emptied, `bytes` no longer shares its data with it, so Read can release the
    // text as it goes.
    xml = Variant();
    RecordsetPtr rows = AdoXml::Read(std::move(bytes));
    out = std::move(rows);
}

void XmlToRecordSet(const QString& xml, RecordsetPtr& out) {
    RecordsetPtr rows = AdoXml::Read(xml);
    out = std::move(rows);
}

void XmlToRecordSet(const QByteArray& ansiXml, RecordsetPtr& out) {
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    XmlToRecordSet(QString(gbk.decode(ansiXml)), out);
}
