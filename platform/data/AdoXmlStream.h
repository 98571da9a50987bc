#pragma once
// AdoXmlStream: one pass over the bytes of a rowset XML document, handing
// its schema and then its rows, a bounded slice at a time, to a sink.
//
// The document is read in pieces that pugixml parses one at a time, in
// document order, so that only a bounded slice of the rows is ever held as
// a parsed tree:
// - the head: from the start to the end of rs:data's start tag, parsed as a
//   document with end tags for the elements still open appended; it holds
//   the prologue and the schema;
// - the rows: slices of rs:data's content cut in front of a row element,
//   each parsed inside a start and end tag of rs:data;
// - the tail: from rs:data's end tag to the end, parsed after start tags of
//   the elements open there.
// Together the pieces are the whole document, each parsed with the same
// grammar, so what is not well-formed is refused as a whole parse would
// refuse it. Cuts are first sought cheaply (the text "<z:row" after about
// a slice's worth of bytes); a slice that does not parse (the cut fell into
// a comment, a CDATA section, an attribute or an open element) is cut again
// by a scanner that follows the markup exactly. Errors of the rows' values
// found before the end wait until every piece has been parsed, so that a
// document that is not XML is always refused as such.
//
// Bounds: elements nested deeper than 1000 levels and a tag longer than
// 16 MiB (a row with its values) are refused.

#include <cstddef>
#include <memory>
#include <pugixml.hpp>

namespace AdoXml {

// What the stream hands the parsed pieces to, in document order. A sink
// raises EAdoXmlError for a fault of the schema or the rows; the stream
// raises it once the whole document is known to be XML.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    // The schema, from the element that holds it (the document's root).
    virtual void Schema(pugi::xml_node root) = 0;
    // The rows among `first` and its following siblings: one slice of
    // rs:data's content.
    virtual void Rows(pugi::xml_node first) = 0;
    // The rows taken so far, and room for about `rows` in all.
    virtual std::size_t RowCount() const = 0;
    virtual void Reserve(std::size_t rows) = 0;
    // For slices read on other threads: a new sink that takes rows as this
    // one does (its schema, no rows), or nullptr when this sink reads every
    // slice itself; and the rows of such a sink appended to this one's.
    virtual std::unique_ptr<TRowSink> Fork() const { return nullptr; }
    virtual void Join(TRowSink& part) { (void)part; }
};

// Rows of a large document (4 MiB of them or more) are read a slice per
// thread of one pool (ReadThreads(), see AdoXml.h) into forks of the sink
// and joined in document order, so that the sink receives what one thread
// gives it; a slice that does not read cleanly on its own (cut badly, or a
// fault of the XML or of its values) is read again, and everything after
// it, on the calling thread, so faults are named as one thread names them.
// A sink without forks, a document of fewer bytes or one thread: every
// slice is read on the calling thread.
//
// Reads the document bytes[0, size) into `sink`. `owned`, when given, is
// `bytes` itself, given up by the caller: what has been read is handed back
// to the system while the rest is read (its bytes become zero). A document
// that is not XML, or beyond a bound, raises EAdoXmlError naming the reason
// and the byte offset.
void ReadStream(const char* bytes, std::size_t size, char* owned, TRowSink& sink);

} // namespace AdoXml
