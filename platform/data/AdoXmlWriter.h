#pragma once
// AdoXmlWriter: writes rows as ADO persisted XML (the format AdoXml reads)
// straight from their columns into one buffer, without building a document
// tree. The buffer is first sized from an estimate of the rows' text (at
// most 32 MiB), then grows by half while small and by 32 MiB blocks once
// large, so that it is never reserved far beyond what is written (a large
// buffer grows in place); what is left over goes back at the end. A
// document beyond the largest buffer (2 GiB in a 32-bit build) raises
// std::length_error, an allocation that fails std::bad_alloc.
//
// Many rows at once (16384 or more) are written in parts of at most 8192
// rows, one a thread of the work pool (rtl/WorkPool.h, ReadThreads()),
// each into a buffer of its own that is then copied into the document in
// order: the bytes are those one thread writes.
//
// The output is UTF-8 (no byte-order mark, no XML declaration), indented
// with tabs, attributes in single quotes:
//
//   <xml xmlns:s='...' xmlns:dt='...' xmlns:rs='...' xmlns:z='#RowsetSchema'>
//   	<s:Schema id='RowsetSchema'>
//   		<s:ElementType name='row' content='eltOnly'>
//   			<s:AttributeType name='ID' rs:number='1' rs:nullable='true'>
//   				<s:datatype dt:type='int' />
//   			</s:AttributeType> ...
//   			<s:extends type='rs:rowbase' />
//   		</s:ElementType>
//   	</s:Schema>
//   	<rs:data>
//   		<z:row ID='1' />
//   	</rs:data>
//   </xml>
//
// Every column is declared, hidden ones included; a column whose name is
// not an XML name, or whose attribute an earlier column already has, is
// written as c0, c1, ... with rs:name. Null cells are left out of their
// row. In values, &, < and ' are written as entities and characters below
// U+0020 as two-digit character references (&#09;); a text stops at its
// first U+0000. Numbers are written in their shortest exact form; dates as
// yyyy-mm-ddThh:mm:ss[.fff] (a date column without a time as yyyy-mm-dd, a
// time column as hh:mm:ss[.fff]); Booleans as True/False; bytes as
// lower-case hexadecimal.

#include <QByteArray>
#include <memory>

#include "RowStore.h"

namespace AdoXml {

// The rows of `view`, in its order.
QByteArray WriteRows(const RowStore& store, const TRowView& view);
// Every stored row in the stored order.
QByteArray WriteRows(const RowStore& store);

// One document from rows that come a block at a time (each a row store with
// the columns of the first), so that the rows are never all held at once.
// The buffer is first sized from the first block (four times its rows),
// then grows as above.
class TBlockWriter {
public:
    // Writes the schema of `first`'s columns (not its rows: Append them).
    explicit TBlockWriter(const RowStore& first);
    ~TBlockWriter();
    TBlockWriter(const TBlockWriter&) = delete;
    TBlockWriter& operator=(const TBlockWriter&) = delete;

    // Drops the rows appended so far.
    void Restart();
    // Every stored row of `block`, in its order.
    void Append(const RowStore& block);
    // The same, where a block of fewer rows than are written in parts (after
    // the first rows) is written on a thread of the pool while the caller
    // goes on, into a buffer of its own that joins the document in order;
    // the writer holds the block till then (a few blocks at most, the
    // pool's threads, at most 4). The bytes are the same.
    void Append(std::shared_ptr<const RowStore> block);
    // The document; the writer is spent. A fault of a block written ahead
    // (std::length_error, std::bad_alloc) is raised here or by a later
    // Append.
    QByteArray Finish();

private:
    struct TData;
    std::unique_ptr<TData> FData;
};

} // namespace AdoXml
