#include "AdoXmlStream.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <QString>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AdoXml.h"
#include "AdoXmlNames.h"
#include "rtl/PooledTask.h"
#include "rtl/WorkPool.h"

namespace AdoXml {

namespace {

// A slice's bytes: what one thread holds parsed at a time is a few times
// this, so several threads stay well within the memory of the answer.
constexpr std::size_t kSliceBytes = std::size_t(256) << 10;
// A cheap cut that leaves a slice longer than this (a row of long values,
// or markup without rows) gives way to cutting by the markup.
constexpr std::size_t kCheapSliceBytes = std::size_t(4) << 20;
// Fewer bytes of rows are read on one thread: starting others costs more.
constexpr std::size_t kParallelBytes = std::size_t(4) << 20;

constexpr int kMaxDepth = 1000;
// The longest start tag (a row with its values) read.
constexpr std::size_t kMaxTagBytes = std::size_t(16) << 20;

// Where the document is not XML: the parser's reason and the offset.
struct TXmlFault {
    std::size_t Offset;
    QString Reason;
    bool Bound = false; // a bound of the reader, not a fault of the grammar
};

[[noreturn]] void DepthFault(std::size_t offset) {
    throw TXmlFault{
        offset, QStringLiteral("elements are nested deeper than %1 levels").arg(kMaxDepth), true};
}

[[noreturn]] void XmlFault(const pugi::xml_parse_result& result, std::size_t offset) {
    throw TXmlFault{offset, QLatin1String(result.description())};
}

// One token of the markup: what the exact scanner needs to keep the depth.
struct TToken {
    enum TKind { Text, StartTag, EndTag, Other, Eof, Broken } Kind = Eof;
    std::size_t End = 0;
    std::string_view Name;
    bool Empty = false;
};

class TScanner {
public:
    TScanner(const char* bytes, std::size_t size) : FBytes(bytes), FSize(size) {}

    TToken Next(std::size_t at) const {
        TToken t;
        if (at >= FSize)
            return t;
        const char* b = FBytes;
        if (b[at] != '<') {
            const void* lt = std::memchr(b + at, '<', FSize - at);
            t.Kind = TToken::Text;
            t.End = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - b) : FSize;
            return t;
        }
        const std::string_view rest(b + at, FSize - at);
        const auto until = [&](std::string_view end, std::size_t from) {
            const std::size_t found = rest.find(end, from);
            if (found == std::string_view::npos) {
                t.Kind = TToken::Broken;
                t.End = FSize;
            } else {
                t.Kind = TToken::Other;
                t.End = at + found + end.size();
            }
            return t;
        };
        if (rest.starts_with("<!--"))
            return until("-->", 4);
        if (rest.starts_with("<![CDATA["))
            return until("]]>", 9);
        if (rest.starts_with("<?"))
            return until("?>", 2);
        if (rest.starts_with("<!")) {
            // A declaration: '>' outside quotes and brackets ends it.
            int brackets = 0;
            for (std::size_t i = 2; i < rest.size(); ++i) {
                const char c = rest[i];
                if (c == '"' || c == '\'') {
                    const std::size_t close = rest.find(c, i + 1);
                    if (close == std::string_view::npos)
                        break;
                    i = close;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    t.Kind = TToken::Other;
                    t.End = at + i + 1;
                    return t;
                }
            }
            t.Kind = TToken::Broken;
            t.End = FSize;
            return t;
        }
        const bool end = rest.starts_with("</");
        std::size_t i = end ? 2 : 1;
        const std::size_t nameStart = i;
        while (i < rest.size() && !IsBlank(rest[i]) && rest[i] != '>' && rest[i] != '/')
            ++i;
        t.Name = rest.substr(nameStart, i - nameStart);
        for (; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '"' || c == '\'') {
                const std::size_t close = rest.find(c, i + 1);
                if (close == std::string_view::npos)
                    break;
                i = close;
            } else if (c == '>') {
                t.Kind = end ? TToken::EndTag : TToken::StartTag;
                t.Empty = !end && rest[i - 1] == '/';
                t.End = at + i + 1;
                break;
            }
        }
        if (t.Kind == TToken::Eof ? rest.size() > kMaxTagBytes : t.End - at > kMaxTagBytes)
            throw TXmlFault{
                at, QStringLiteral("a tag is longer than %1 MiB").arg(kMaxTagBytes >> 20), true};
        if (t.Kind != TToken::Eof)
            return t;
        t.Kind = TToken::Broken;
        t.End = FSize;
        return t;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    const char* FBytes;
    std::size_t FSize;
};

// The deepest nesting below `node` (1 for an element without children),
// found without recursion.
int DepthBelow(pugi::xml_node node, pugi::xml_node& deepest) {
    int depth = 1, most = 1;
    deepest = node;
    pugi::xml_node n = node.first_child();
    if (!n)
        return 1;
    ++depth;
    while (n && n != node) {
        if (depth > most) {
            most = depth;
            deepest = n;
        }
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n != node)
            n = n.next_sibling();
    }
    return most;
}

class TStreamReader {
public:
    TStreamReader(const char* bytes, std::size_t size, char* owned, TRowSink& sink)
        : FBytes(bytes), FSize(size), FScanner(bytes, size), FOwned(owned), FSink(sink) {}

    void Read();

private:
    // The elements open up to rs:data's start tag (a child of the first
    // element), where that tag ends, and whether it is empty.
    struct THead {
        std::vector<std::string_view> Open;
        std::size_t End = 0;
        bool Found = false;
        bool DataEmpty = false;
    };
    THead ScanHead() const;
    // A document without rs:data: small enough to parse whole.
    void ReadWhole();
    // The prologue and the schema, up to rs:data's start tag.
    void ReadHead(const THead& head);
    // rs:data's content in slices, then the rest of the document.
    void ReadData(std::string_view dataName);
    // Where rs:data's end tag starts, when the schema came before the rows:
    // the last such tag in the document (the slices and the tail parsed on
    // their own confirm it).
    std::size_t DataEndGuess() const;
    // Reads rs:data's content [from, guess) in slices cut cheaply, then by
    // following the markup from the first that does not parse on its own;
    // answers where rs:data's end tag starts.
    std::size_t SliceRows(std::size_t from, std::size_t guess);
    // Parses the document from `from` to its end after start tags of the
    // elements open there; reads the schema when it was not in the head.
    void ParseTail(std::size_t from);

    // Parses FBytes[from, to) between `before` and `after` into `doc`; a
    // parse error becomes a TXmlFault at its offset in the document.
    void Parse(pugi::xml_document& doc, std::string_view before, std::size_t from, std::size_t to,
               std::string_view after);
    // The same into `buffer`, which `doc` then uses; any thread.
    void ParseIn(std::vector<char>& buffer, pugi::xml_document& doc, std::string_view before,
                 std::size_t from, std::size_t to, std::string_view after) const;
    // Refuses elements nested deeper than kMaxDepth below `node`, which
    // sits at `depth` in the document; `prefix` bytes of the piece were not
    // the document's and `from` is where the piece began.
    void CheckDepth(pugi::xml_node node, int depth, std::size_t prefix, std::size_t from) const;
    // Reads the rows of one slice FBytes[from, to) of rs:data's content;
    // false when the slice does not parse on its own (it was cut badly).
    bool Slice(std::size_t from, std::size_t to, bool exact);
    // One slice read apart, on a thread of the pool, into a fork of the sink.
    struct TPart {
        std::size_t From = 0, To = 0;
        std::unique_ptr<TRowSink> Rows;
        bool Clean = false; // parsed on its own and read without a fault
        std::unique_ptr<TPooledTask> Task;
    };
    // Reads slices of [from, guess) a slice per thread, joining them in
    // order; answers where the slices joined end: `guess`, or the start of
    // the first slice that must be read again on this thread.
    std::size_t ParallelSlices(std::size_t from, std::size_t guess, int threads);
    void ReadPart(TPart& part) const;
    // After the first slice's rows: room for the rows to come, estimated
    // from that slice's share of the bytes.
    void ReserveFrom(std::size_t to);
    // Cuts and reads rs:data's content from `from` by following the markup;
    // answers where rs:data's end tag starts.
    std::size_t ExactSlices(std::size_t from, bool read);
    std::size_t NextCut(std::size_t from, std::size_t end) const;
    // The sink's steps; a fault of theirs waits in FDeferred.
    void Schema(pugi::xml_node root);
    void Rows(pugi::xml_node first);

    // Hands the pages of FBytes[.., upTo) back (their bytes become zero).
    void Release(std::size_t upTo);

    const char* FBytes;
    std::size_t FSize;
    TScanner FScanner;
    char* FOwned;
    std::uintptr_t FReleasedTo = 0; // FOwned's pages below it are released
    TRowSink& FSink;
    std::vector<char> FBuffer;
    pugi::xml_document FSliceDoc;
    std::string FDataOpen, FDataClose, FRowTag;
    std::string FTailOpen;                        // start tags of the elements open at rs:data
    std::size_t FTailAt = std::string_view::npos; // where the tail was parsed from
    std::size_t FContent = 0;                     // where rs:data's content begins
    bool FSchemaRead = false;
    bool FReserved = false;
    bool FValidateOnly = false; // the schema is not known: rows are only parsed
    // A fault of the values or the schema, reported once the whole document
    // is known to be XML.
    std::optional<EAdoXmlError> FDeferred;
    // The pages being handed back on a thread of the pool (the last member:
    // it ends first).
    std::unique_ptr<TPooledTask> FReleasing;
};

void TStreamReader::Parse(pugi::xml_document& doc, std::string_view before, std::size_t from,
                          std::size_t to, std::string_view after) {
    ParseIn(FBuffer, doc, before, from, to, after);
}

void TStreamReader::ParseIn(std::vector<char>& buffer, pugi::xml_document& doc,
                            std::string_view before, std::size_t from, std::size_t to,
                            std::string_view after) const {
    buffer.clear();
    buffer.insert(buffer.end(), before.begin(), before.end());
    if (to > from)
        buffer.insert(buffer.end(), FBytes + from, FBytes + to);
    buffer.insert(buffer.end(), after.begin(), after.end());
    const pugi::xml_parse_result result = doc.load_buffer_inplace(
        buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
        // A fault in the added end tags is where the document stopped.
        std::size_t inDoc = at < before.size() ? from : from + (at - before.size());
        if (inDoc >= to && to > from && !after.empty())
            inDoc = to - 1;
        XmlFault(result, std::min(inDoc, FSize));
    }
}

void TStreamReader::CheckDepth(pugi::xml_node node, int depth, std::size_t prefix,
                               std::size_t from) const {
    pugi::xml_node deepest;
    if (depth - 1 + DepthBelow(node, deepest) <= kMaxDepth)
        return;
    const std::ptrdiff_t at = deepest.offset_debug();
    const std::size_t offset = at >= 0 && static_cast<std::size_t>(at) >= prefix
                                   ? from + (static_cast<std::size_t>(at) - prefix)
                                   : from;
    DepthFault(std::min(offset, FSize));
}

void TStreamReader::Rows(pugi::xml_node first) {
    if (FDeferred || FValidateOnly)
        return;
    try {
        FSink.Rows(first);
    } catch (const EAdoXmlError& e) {
        FDeferred = e;
    }
}

void TStreamReader::Schema(pugi::xml_node root) {
    FSchemaRead = true;
    try {
        FSink.Schema(root);
    } catch (const EAdoXmlError& e) {
        FDeferred = e;
    }
}

bool TStreamReader::Slice(std::size_t from, std::size_t to, bool exact) {
    try {
        Parse(FSliceDoc, FDataOpen, from, to, FDataClose);
    } catch (const TXmlFault&) {
        if (!exact)
            return false;
        throw;
    }
    // One element, the wrapper: else an end tag inside closed it early.
    const pugi::xml_node data = FSliceDoc.first_child();
    if (data != FSliceDoc.last_child() || data.type() != pugi::node_element) {
        if (!exact)
            return false;
        throw TXmlFault{to, QLatin1String("Start-end tags mismatch")};
    }
    for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling())
        if (n.first_child())
            CheckDepth(n, 3, FDataOpen.size(), from);
    Rows(data.first_child());
    if (to > from)
        ReserveFrom(to);
    FSliceDoc.reset();
    Release(to);
    return true;
}

void TStreamReader::ReserveFrom(std::size_t to) {
    if (FReserved || FDeferred)
        return;
    FReserved = true;
    const std::size_t rows = FSink.RowCount();
    const double share = static_cast<double>(FSize - FContent) / static_cast<double>(to - FContent);
    if (share > 1.5)
        FSink.Reserve(static_cast<std::size_t>(static_cast<double>(rows) * share * 1.02) + 16);
}

void TStreamReader::ReadPart(TPart& part) const {
    try {
        std::vector<char> buffer;
        pugi::xml_document doc;
        ParseIn(buffer, doc, FDataOpen, part.From, part.To, FDataClose);
        const pugi::xml_node data = doc.first_child();
        if (data != doc.last_child() || data.type() != pugi::node_element)
            return;
        for (pugi::xml_node n = data.first_child(); n; n = n.next_sibling())
            if (n.first_child())
                CheckDepth(n, 3, FDataOpen.size(), part.From);
        part.Rows->Rows(data.first_child());
        part.Clean = true;
    } catch (...) {
        // Read again on the calling thread, which names the fault.
        part.Rows.reset();
    }
}

std::size_t TStreamReader::ParallelSlices(std::size_t from, std::size_t guess, int threads) {
    // At most two slices a thread wait to be joined: the memory held beside
    // the rows stays bounded.
    const std::size_t window = 2 * static_cast<std::size_t>(threads);
    std::deque<std::shared_ptr<TPart>> parts;
    std::size_t next = from;
    bool cutting = true;
    const auto issue = [&] {
        while (cutting && parts.size() < window && next < guess) {
            std::size_t cut = guess;
            if (guess - next > kSliceBytes) {
                const std::size_t at = NextCut(next + kSliceBytes, guess);
                cut = at == std::string_view::npos ? guess : at;
            }
            if (cut - next > kCheapSliceBytes) {
                cutting = false; // this thread cuts it by the markup
                break;
            }
            auto part = std::make_shared<TPart>();
            part->From = next;
            part->To = cut;
            part->Rows = FSink.Fork();
            parts.push_back(part);
            part->Task = std::make_unique<TPooledTask>(
                WorkPool(), [this, part = part.get()] { ReadPart(*part); });
            next = cut;
        }
    };
    const auto wait = [](TPart& part) {
        part.Task->Wait();
    };
    // Whatever ends this (a fault joining included), no slice is left
    // reading: they read this reader's bytes.
    struct TWaitAll {
        std::deque<std::shared_ptr<TPart>>& Parts;
        decltype(wait)& Wait;
        ~TWaitAll() {
            for (const std::shared_ptr<TPart>& part : Parts)
                Wait(*part);
        }
    } waitAll{parts, wait};
    std::size_t joined = from;
    issue();
    while (!parts.empty()) {
        const std::shared_ptr<TPart> part = parts.front();
        parts.pop_front();
        wait(*part);
        if (!part->Clean)
            break;
        FSink.Join(*part->Rows);
        part->Rows.reset();
        ReserveFrom(part->To);
        joined = part->To;
        Release(joined);
        issue();
    }
    // The slices after one read again are read again too (waitAll).
    return joined;
}

void TStreamReader::Release(std::size_t upTo) {
#ifdef __linux__
    // A large answer's whole pages, some megabytes at a time.
    constexpr std::uintptr_t kLeast = std::uintptr_t(4) << 20;
    if (!FOwned || FSize < kLeast)
        return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (FReleasedTo == 0)
        FReleasedTo = (reinterpret_cast<std::uintptr_t>(FOwned) + page - 1) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(FOwned + upTo) / page * page;
    if (to < FReleasedTo + kLeast)
        return;
    void* const first = reinterpret_cast<void*>(FReleasedTo);
    const std::size_t bytes = to - FReleasedTo;
    if (ReadThreads() <= 1) {
        madvise(first, bytes, MADV_DONTNEED);
        FReleasedTo = to;
        return;
    }
    // On the pool, so that unmapping does not hold up the joining here;
    // while the last release runs, the pages wait for the next.
    if (FReleasing && !FReleasing->WaitFor(0))
        return;
    FReleasing = std::make_unique<TPooledTask>(
        WorkPool(), [first, bytes] { madvise(first, bytes, MADV_DONTNEED); });
    FReleasedTo = to;
#else
    (void)upTo;
#endif
}

std::size_t TStreamReader::NextCut(std::size_t from, std::size_t end) const {
    const std::string_view content(FBytes, end);
    while (from < end) {
        const std::size_t at = content.find(FRowTag, from);
        if (at == std::string_view::npos || at + FRowTag.size() >= end)
            return std::string_view::npos;
        const char c = FBytes[at + FRowTag.size()];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>')
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

std::size_t TStreamReader::ExactSlices(std::size_t from, bool read) {
    std::vector<std::string_view> open;
    std::size_t sliceStart = from;
    std::size_t at = from;
    const auto flush = [&](std::size_t to) {
        if (read)
            Slice(sliceStart, to, true);
        sliceStart = to;
    };
    for (;;) {
        const TToken t = FScanner.Next(at);
        switch (t.Kind) {
        case TToken::Eof:
        case TToken::Broken:
            if (!read)
                return FSize;
            // Cut off: whatever the parser says of the rest, or of the
            // elements left open.
            flush(FSize);
            {
                pugi::xml_document doc;
                Parse(doc, FDataOpen, FSize, FSize, "");
            }
            return FSize;
        case TToken::StartTag:
            if (!t.Empty)
                open.push_back(t.Name);
            if (open.size() + 2 > static_cast<std::size_t>(kMaxDepth))
                DepthFault(at);
            break;
        case TToken::EndTag:
            if (open.empty()) {
                if (!read)
                    return at;
                if (t.Name != std::string_view(FDataClose).substr(2, FDataClose.size() - 3)) {
                    flush(t.End); // the parser names the mismatch
                    throw TXmlFault{at, QLatin1String("Start-end tags mismatch")};
                }
                flush(at);
                return at;
            }
            if (open.back() != t.Name) {
                if (!read)
                    return FSize;
                flush(t.End);
                throw TXmlFault{at, QLatin1String("Start-end tags mismatch")};
            }
            open.pop_back();
            break;
        default:
            break;
        }
        at = t.End;
        if (open.empty() && at - sliceStart >= kSliceBytes)
            flush(at);
    }
}

TStreamReader::THead TStreamReader::ScanHead() const {
    THead head;
    bool rootClosed = false;
    std::size_t at = 0;
    while (!head.Found && !rootClosed) {
        const TToken t = FScanner.Next(at);
        if (t.Kind == TToken::Eof || t.Kind == TToken::Broken)
            break;
        if (t.Kind == TToken::StartTag) {
            if (head.Open.size() == 1 && LocalName(std::string(t.Name).c_str()) == "data") {
                head.Found = true;
                head.DataEmpty = t.Empty;
            }
            if (!t.Empty)
                head.Open.push_back(t.Name);
            if (head.Open.size() > static_cast<std::size_t>(kMaxDepth))
                DepthFault(at);
        } else if (t.Kind == TToken::EndTag) {
            if (head.Open.empty() || head.Open.back() != t.Name)
                break; // not XML: the whole parse says where
            head.Open.pop_back();
            rootClosed = head.Open.empty();
        }
        at = t.End;
    }
    head.End = at;
    return head;
}

void TStreamReader::ReadWhole() {
    pugi::xml_document doc;
    Parse(doc, "", 0, FSize, "");
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        CheckDepth(n, 1, 0, 0);
    // Not deferred: the whole document is XML.
    FSink.Schema(doc.document_element());
}

void TStreamReader::ReadHead(const THead& head) {
    FContent = head.End;
    std::string close;
    for (auto it = head.Open.rbegin(); it != head.Open.rend(); ++it)
        close += "</" + std::string(*it) + ">";
    for (const std::string_view name : head.Open)
        FTailOpen += "<" + std::string(name) + ">";
    pugi::xml_document doc;
    Parse(doc, "", 0, FContent, close);
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        CheckDepth(n, 1, 0, 0);
    const pugi::xml_node root = doc.document_element();
    // The row elements' name: the prefix bound to the rowset schema.
    FRowTag = "<z:row";
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        if (std::string_view(a.value()) == "#RowsetSchema") {
            const std::string_view name(a.name());
            if (name == "xmlns")
                FRowTag = "<row";
            else if (name.starts_with("xmlns:"))
                FRowTag = "<" + std::string(name.substr(6)) + ":row";
        }
    if (Child(root, "Schema"))
        Schema(root);
}

void TStreamReader::ParseTail(std::size_t from) {
    FTailAt = from;
    pugi::xml_document tail;
    Parse(tail, FTailOpen, from, FSize, "");
    for (pugi::xml_node n = tail.first_child(); n; n = n.next_sibling())
        CheckDepth(n, 1, FTailOpen.size(), from);
    if (!FSchemaRead)
        Schema(tail.document_element());
}

std::size_t TStreamReader::DataEndGuess() const {
    const std::string_view whole(FBytes, FSize);
    const std::string_view tag(FDataClose.data(), FDataClose.size() - 1);
    for (std::size_t before = FSize; before > FContent;) {
        const std::size_t hit = whole.rfind(tag, before - 1);
        if (hit == std::string_view::npos || hit < FContent)
            break;
        const std::size_t next = hit + tag.size();
        if (next < FSize && (FBytes[next] == '>' || FBytes[next] == ' ' || FBytes[next] == '\t' ||
                             FBytes[next] == '\n' || FBytes[next] == '\r'))
            return hit;
        before = hit;
    }
    return FSize;
}

std::size_t TStreamReader::SliceRows(std::size_t from, std::size_t guess) {
    if (FSchemaRead && !FDeferred && !FValidateOnly && guess - from >= kParallelBytes) {
        const int threads = ReadThreads();
        if (threads > 1 && FSink.Fork())
            from = ParallelSlices(from, guess, threads);
    }
    while (from < guess) {
        std::size_t cut = guess;
        if (guess - from > kSliceBytes) {
            const std::size_t next = NextCut(from + kSliceBytes, guess);
            cut = next == std::string_view::npos ? guess : next;
        }
        if (cut - from > kCheapSliceBytes || !Slice(from, cut, false))
            return ExactSlices(from, true);
        from = cut;
    }
    return guess;
}

void TStreamReader::ReadData(std::string_view dataName) {
    FDataOpen = "<" + std::string(dataName) + ">";
    FDataClose = "</" + std::string(dataName) + ">";
    std::size_t guess = FSize;
    std::optional<TXmlFault> tailFault;
    if (!FSchemaRead) {
        // The schema follows the rows: read it first; a fault there comes
        // after any fault of the rows.
        guess = ExactSlices(FContent, false);
        try {
            ParseTail(guess);
        } catch (const TXmlFault& f) {
            tailFault = f;
            FValidateOnly = true;
        }
    } else {
        guess = DataEndGuess();
    }
    const std::size_t end = SliceRows(FContent, guess);
    if (tailFault)
        throw *tailFault;
    if (FTailAt != end)
        ParseTail(end);
}

void TStreamReader::Read() {
    const THead head = ScanHead();
    if (!head.Found) {
        ReadWhole();
        return;
    }
    ReadHead(head);
    if (head.DataEmpty)
        ParseTail(FContent);
    else
        ReadData(head.Open.back());
    if (FDeferred)
        throw *FDeferred;
}

} // namespace

void ReadStream(const char* bytes, std::size_t size, char* owned, TRowSink& sink) {
    try {
        TStreamReader(bytes, size, owned, sink).Read();
    } catch (const TXmlFault& f) {
        if (f.Bound)
            Fail(QStringLiteral("the document is refused: %1 (at offset %2)")
                     .arg(f.Reason)
                     .arg(f.Offset));
        Fail(QStringLiteral("the text is not a well-formed XML document (%1 at offset %2)")
                 .arg(f.Reason)
                 .arg(f.Offset));
    }
}

} // namespace AdoXml
