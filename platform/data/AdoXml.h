#pragma once
// AdoXml: reads and writes ADO's persisted XML format (the "rowset schema"
// that Recordset.Save(..., adPersistXML) writes), with pugixml.
//
//   <xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
//        xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
//        xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
//   <s:Schema id='RowsetSchema'>
//     <s:ElementType name='row' content='eltOnly'>
//       <s:AttributeType name='L_ZTBH' rs:number='1' rs:nullable='true'>
//         <s:datatype dt:type='int' dt:maxLength='4' rs:precision='10'/>
//       </s:AttributeType> ...
//   </s:Schema>
//   <rs:data><z:row L_ZTBH='1' .../> ...</rs:data></xml>
//
// Built on pugixml (no Qt XML class). Reading is one streaming pass from the
// bytes into the typed columns of a RowStore (numbers with std::from_chars,
// dates through the calendar core, texts straight into the text arena), in
// pieces by concern: AdoXmlNames (names and texts), AdoXmlValues (value
// texts to typed cells), AdoXmlTypes (the one type table, shared with the
// writer), AdoXmlRows (schema and rows into columns) and AdoXmlStream (the
// scanner and slicer, handing each slice to a row sink). pugixml parses the
// head (the schema) and then slices of rs:data of about 256 KiB each, cut
// in front of a row element, so that only one slice of the rows is ever held
// as a parsed tree; what is not XML is refused as a whole parse would refuse
// it. Elements and attributes are matched by their local names,
// so other namespace prefixes read as well. A column's field name is its
// rs:name when the schema gives one, else its attribute name. The dt:type
// values: i1, i2, i4/int, i8 (rs:dbtype currency -> adCurrency), ui1-ui8,
// r4, r8/float, number (rs:dbtype
// currency -> adCurrency, decimal -> adDecimal, otherwise adNumeric with
// rs:precision/rs:scale), boolean, string/char (rs:dbtype str -> the ANSI
// types, rs:fixedlength/rs:long choose fixed/long), dateTime (rs:dbtype
// variantdate -> adDate, otherwise adDBTimeStamp), date, time, uuid, bin.hex.
// Times of day may have any number of fraction digits (ADO writes up to
// seven, rs:scale='7'): they round to the millisecond half away from zero,
// carrying into the next second, minute, day and year; a value that rounds
// past 9999-12-31, or a time column's that rounds to midnight, is refused.
// Currency values are read exactly as amounts scaled by 10000 (four
// decimals, the fifth rounding half away from zero) over the whole Currency
// range. Schema attributes read: rs:number, rs:name, rs:nullable, rs:maybenull,
// rs:writeunknown, rs:hidden, rs:keycolumn, rs:autoincrement,
// rs:basecatalog, rs:baseschema, rs:basetable, rs:basecolumn; unknown ones
// are ignored. An attribute missing from a z:row is a null value. Rows are
// the z:row elements of rs:data and, in document order, those of an
// rs:insert or an rs:update inside it (an update's current values; its
// rs:original holds the values before), as ADO opens a document with pending
// changes; the rows of an rs:delete are left out. A document type
// declaration is skipped and entities are never expanded.
//
// Bounds: elements nested deeper than 1000 levels and a tag longer than
// 16 MiB (a row with its values) are refused.
//
// A malformed document raises one EAdoXmlError (an EDatabaseError) that
// names what is wrong: not XML (with the parser's reason and the byte offset
// in the UTF-8 text), beyond a bound (with the offset), no
// rowset schema, a column without name or with an unknown type, a row
// attribute that no column declares, or a value that does not read as its
// column's type (naming the row number, the column and the value).
//
// Writing produces the same format from a recordset's current view (its
// filter and sort), declaring every column, hidden ones included; names that
// are not XML names, or that an earlier column's attribute already has, are
// written as c0, c1, ... with rs:name.

#include <QByteArray>
#include <QString>
#include <memory>

#include "Recordset.h"
#include "RowStore.h"
#include "rtl/SysUtils.h"

LW_DECLARE_EXCEPTION(EAdoXmlError, EDatabaseError)

namespace AdoXml {

std::shared_ptr<RowStore> ReadRows(const char* utf8, std::size_t size);
std::shared_ptr<RowStore> ReadRows(const QString& xml);
// Reads and gives up `utf8`: the pages of a large answer already read go
// back to the system while the rest is read (bytes shared with another
// QByteArray are only read).
std::shared_ptr<RowStore> ReadRows(QByteArray&& utf8);

RecordsetPtr Read(const QString& xml);
RecordsetPtr Read(const QByteArray& utf8);
RecordsetPtr Read(QByteArray&& utf8);
// EAdoXmlError also when the file cannot be read.
RecordsetPtr ReadFile(const QString& path);

// The threads that read the rows of a large document at once, and write
// those of a large one: the work pool's (rtl/WorkPool.h), QThread::idealThreadCount()
// (at least 1) unless set to another count (0 goes back to the machine's);
// with 1 every slice is read and written on the calling thread. The rows
// read and the bytes written are the same with any count.
void SetReadThreads(int count);
int ReadThreads();

// UTF-8 bytes (no BOM, no XML declaration) and the same as text.
QByteArray Write(const Recordset& recordset);
QString WriteText(const Recordset& recordset);

} // namespace AdoXml
