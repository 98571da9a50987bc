#pragma once
// TXMLOperator: the maker's XML editor, over a pugixml DOM document. The
// module builds its query parameters with it: create it over a text
// ("<param/>"), set named values with SetElement, take the serialised text
// from DOMDocument()->xml(), free it.
//
// - The constructor parses the text; a text that is not well-formed XML (also
//   an empty one, or one with a second root element) raises EXMLOperatorError
//   naming the fault and, where the parser knows it, the character where it
//   was found. Comments are kept; the XML declaration (the text is a wide
//   string, so it names no code page) and processing instructions are not,
//   and blanks between elements are dropped (an element holding only blanks
//   keeps them).
// - SetElement(Path, Names, Values, Text, Number): each named element, a child
//   of the element that Path names, holds its value as its only content: a
//   missing element is appended, the first present one has its content
//   replaced (its attributes stay). The values are text content escaped by the
//   DOM, so "<", "&", quotes, line breaks and any other character that XML can
//   hold come back exactly when the text is parsed again.
//   Path: empty for the document's root element; otherwise element names
//   separated by "/" below the root, each step the first child of that name,
//   created when missing.
//   Text and Number are reserved and must be empty and 0.
//   Refused with EXMLOperatorError, the document unchanged: Names and Values of
//   different counts, a name that is not an XML element name, a value holding
//   a character XML cannot carry (control characters other than tab, line
//   feed and carriage return), a Text or Number other than empty and 0.
// - DOMDocument() is the edited document, owned by the operator and valid
//   while it lives; its xml() is the serialised text without indentation and
//   without a declaration, e.g. "<param><ztbh>1,2</ztbh></param>".

#include <QString>
#include <QStringList>
#include <memory>

#include "rtl/SysUtils.h"

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class EXMLOperatorError : public Exception {
public:
    using Exception::Exception;
};

class TXMLDOMDocument {
public:
    TXMLDOMDocument(const TXMLDOMDocument&) = delete;
    TXMLDOMDocument& operator=(const TXMLDOMDocument&) = delete;

    // The document as text.
    QString xml() const;

private:
    friend class TXMLOperator;
    explicit TXMLDOMDocument(const pugi::xml_document& document) : FDocument(document) {}

    const pugi::xml_document& FDocument;
};

class TXMLOperator : public TObject {
public:
    explicit TXMLOperator(const QString& XML);
    ~TXMLOperator() override;
    TXMLOperator(const TXMLOperator&) = delete;
    TXMLOperator& operator=(const TXMLOperator&) = delete;

    void SetElement(const QString& Path, const QStringList& Names, const QStringList& Values,
                    const QString& Text, int Number);

    TXMLDOMDocument* DOMDocument() const { return FDOMDocument.get(); }

private:
    // The element Path names, created step by step where missing.
    pugi::xml_node PathElement(const QString& Path);

    std::unique_ptr<pugi::xml_document> FDocument;
    std::unique_ptr<TXMLDOMDocument> FDOMDocument;
};
