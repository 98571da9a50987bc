/*
 * Parses an XML text into a pugixml tree, sets the values of child elements under a
 * slash-separated path and writes the tree out again as text. The constructor accepts only a text
 * with exactly one root element, which the later path walk starts from. SetElement validates its
 * arguments completely before it touches the tree, because the walk itself creates missing
 * elements. Text crosses between Qt's UTF-16 and the tree's UTF-8 at each of these steps.
 */
#include "lwXMLOperator.h"

#include <QByteArray>
#include <pugixml.hpp>
#include <string>

namespace {

// Gathers the serialiser's output, which may arrive in several pieces, so that it is decoded to a
// QString once and as a whole.
class TStringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override {
        FText.append(static_cast<const char*>(data), size);
    }
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// The code points of `text`, or false when it holds a lone surrogate.
bool CodePoints(const QString& text, QList<char32_t>& points) {
    points.clear();
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair counts as one code point: D83D DE00 becomes U+1F600, and the extra step skips its
        // second half. A high surrogate at the end of the text, or one without a low partner,
        // falls to the refusal below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else if (c.isSurrogate()) {
            return false;
        } else {
            points.append(c.unicode());
        }
    }
    return true;
}

// Letters are judged by Qt's Unicode categories, not by the range table of the XML standard.
bool IsNameStart(char32_t c) {
    return c == U'_' || c == U':' || QChar::isLetter(c);
}

bool IsNameChar(char32_t c) {
    return IsNameStart(c) || QChar::isDigit(c) || QChar::isMark(c) || c == U'-' || c == U'.' ||
           c == 0xB7;
}

bool IsXmlName(const QString& name) {
    QList<char32_t> points;
    // The empty test must come first, since front() needs at least one element.
    if (name.isEmpty() || !CodePoints(name, points) || !IsNameStart(points.front()))
        return false;
    for (char32_t c : points)
        if (!IsNameChar(c))
            return false;
    return true;
}

// An empty text passes. Control characters other than tab, line feed and carriage return fail, as
// do U+FFFE and U+FFFF.
bool IsXmlText(const QString& text) {
    QList<char32_t> points;
    if (!CodePoints(text, points))
        return false;
    for (char32_t c : points) {
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
        if (!allowed)
            return false;
    }
    return true;
}

[[noreturn]] void Refuse(const QString& reason) {
    throw EXMLOperatorError(QStringLiteral("SetElement: %1").arg(reason));
}

QStringList PathSteps(const QString& path) {
    // Empty parts vanish, so "/a//b/" gives "a" and "b", and an empty path gives no steps at all.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

QString TXMLDOMDocument::xml() const {
    TStringWriter writer;
    FDocument.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // The DOM writes a carriage return in element text as it is, and a parser
    // reads it back as a line feed; a character reference keeps it. Parsing
    // normalises line ends in text, comments and CDATA (instructions, which
    // keep theirs, are not read), so every carriage return in the output
    // comes from a value set by SetElement.
    QString text = QString::fromStdString(writer.Text());
    // Done on the finished text: a reference placed in the tree would have its ampersand escaped
    // on saving.
    text.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return text;
}

TXMLOperator::TXMLOperator(const QString& XML) : FDocument(std::make_unique<pugi::xml_document>()) {
    const QByteArray bytes = XML.toUtf8();
    // Besides the defaults this keeps comments, and keeps white space where it is an element's
    // whole content: "<a> </a>" retains its blank, while indentation between elements is dropped.
    const pugi::xml_parse_result result = FDocument->load_buffer(
        bytes.constData(), static_cast<size_t>(bytes.size()),
        pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments,
        pugi::encoding_utf8);
    if (!result) {
        // The parser counts UTF-8 bytes, the message QString characters from 1. An offset of 6
        // after two three-byte characters decodes to 2 units and is reported as character 3.
        const qsizetype offset = qBound(qsizetype(0), qsizetype(result.offset), bytes.size());
        const qsizetype position = QString::fromUtf8(bytes.constData(), offset).size();
        throw EXMLOperatorError(
            QStringLiteral("The XML text is not well-formed: %1 at character %2")
                .arg(QString::fromUtf8(result.description()))
                .arg(position + 1));
    }
    // The DOM reads a second root element or character data beside the root
    // without complaint; XML does not allow them.
    int elements = 0;
    for (const pugi::xml_node& node : FDocument->children()) {
        // Character data sets the count to 2 and later elements only raise it, so the test for
        // exactly one fails wherever the data stands.
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            elements = 2;
    }
    if (elements != 1)
        throw EXMLOperatorError(
            QStringLiteral("The XML text is not well-formed: text or a second element outside "
                           "the root element"));
    FDOMDocument.reset(new TXMLDOMDocument(*FDocument));
}

TXMLOperator::~TXMLOperator() = default;

// Walks from the root element, which the path does not name: under a root "r", the path "a/b"
// leads to r/a/b. Each step takes the first child of that name or appends a new one; an empty path
// yields the root itself.
pugi::xml_node TXMLOperator::PathElement(const QString& Path) {
    pugi::xml_node node = FDocument->document_element();
    for (const QString& step : PathSteps(Path)) {
        const QByteArray name = step.toUtf8();
        pugi::xml_node child = node.child(name.constData());
        if (!child)
            child = node.append_child(name.constData());
        node = child;
    }
    return node;
}

// Gives each named child of the path's element its value, creating what is missing. A refusal
// leaves the tree as it was, because the checks all precede PathElement.
void TXMLOperator::SetElement(const QString& Path, const QStringList& Names,
                              const QStringList& Values, const QString& Text, int Number) {
    if (!Text.isEmpty() || Number != 0)
        Refuse(QStringLiteral("the text and number arguments must be empty and 0"));
    // The two lists are read by a shared index below, so their lengths must agree.
    if (Names.size() != Values.size())
        Refuse(
            QStringLiteral("%1 element names but %2 values").arg(Names.size()).arg(Values.size()));
    for (const QString& step : PathSteps(Path))
        if (!IsXmlName(step))
            Refuse(QStringLiteral("the path \"%1\" holds \"%2\", which is not an element name")
                       .arg(Path, step));
    for (qsizetype i = 0; i < Names.size(); ++i) {
        if (!IsXmlName(Names.at(i)))
            Refuse(QStringLiteral("\"%1\" is not an element name").arg(Names.at(i)));
        if (!IsXmlText(Values.at(i)))
            Refuse(QStringLiteral("the value of \"%1\" holds a character XML cannot carry")
                       .arg(Names.at(i)));
    }

    pugi::xml_node parent = PathElement(Path);
    for (qsizetype i = 0; i < Names.size(); ++i) {
        const QByteArray name = Names.at(i).toUtf8();
        // Looked up anew for each name, so a name listed twice finds the element written before
        // and its last value stays.
        pugi::xml_node element = parent.child(name.constData());
        if (element) {
            // Removes the whole content, nested elements and comments included; the element keeps
            // its attributes and its place among its siblings.
            while (pugi::xml_node child = element.first_child())
                element.remove_child(child);
        } else {
            element = parent.append_child(name.constData());
        }
        // An empty value leaves the element empty ("<name/>"), as the text
        // parsed again gives it.
        if (!Values.at(i).isEmpty())
            element.text().set(Values.at(i).toUtf8().constData());
    }
}
