#include "lwXmlToRecordSet.h"

#include "data/AdoXml.h"

void XmlToRecordSet(const QString& xml, RecordsetPtr& out) {
    // Read first, assign afterwards: a failure leaves `out` as it came.
    RecordsetPtr rows = AdoXml::Read(xml);
    out = std::move(rows);
}
