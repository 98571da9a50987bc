#pragma once
// lwXmlToRecordSet: XmlToRecordSet, the turn of a business method's XML
// answer into an ADO recordset that an ADO data set can take.
//
// The answer is ADO's persisted XML (the rowset schema and its rows); the
// data layer's reader (AdoXml::Read, data/AdoXml.h) does the work. `out`
// becomes a new recordset over the rows, in their order, on the first record.
// A malformed answer raises EAdoXmlError (an EDatabaseError) naming what is
// wrong, and `out` keeps what it held.
//
// The answer comes as the business method's result variant (a UTF-8 string
// is read from its bytes as they are, any other string kind as its text), as
// a wide text, or as an ANSI text in code page 936 (GBK).

#include <QByteArray>
#include <QString>

#include "data/Recordset.h"
#include "rtl/Variants.h"

void XmlToRecordSet(const Variant& xml, RecordsetPtr& out);
// The same, giving up the answer: a UTF-8 answer's bytes that nothing else
// shares are handed back to the system as they are read, so that a large
// answer and its rows are not held whole at once. `xml` is empty afterwards.
void XmlToRecordSet(Variant&& xml, RecordsetPtr& out);
void XmlToRecordSet(const QString& xml, RecordsetPtr& out);
void XmlToRecordSet(const QByteArray& ansiXml, RecordsetPtr& out);
