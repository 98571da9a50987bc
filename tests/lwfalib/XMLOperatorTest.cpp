// TXMLOperator: parsing, SetElement on the root and below it, exact round
// trips of awkward values, and the module's parameter document.
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>

#include "lwfalib/lwXMLOperator.h"

namespace {

// Checks how TXMLOperator parses, edits and serialises a document, mostly by comparing the
// complete serialised text. Xml takes that text from the document the operator hands out, so it
// shows the edits made so far. ReadBack goes through a different parser, so that an error made
// alike in the operator's reading and writing cannot cancel itself out. SetElement takes names and
// values as parallel lists, after a path that is empty for the root; a refused call must raise
// EXMLOperatorError and change nothing.
QString Xml(const TXMLOperator& op) {
    return op.DOMDocument()->xml();
}

// The text of the root's child element `name`, read back by an independent
// parser (Qt's stream reader); a null text when there is no such element.
QString ReadBack(const QString& xml, const QString& name) {
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // The root's start tag makes the depth 1, so its direct children are met at 2; an
            // element of the same name further down is passed over. Returning here is also why the
            // depth need not be corrected for the end tag that readElementText consumes.
            if (depth == 2 && reader.name() == name)
                return reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // Reached only when the element was not found. The loop also ends on a parse error, so this
    // reports malformed text as a failure and not just as a missing element.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return QString();
}

TEST(XMLOperator, ValuesRoundTripExactly) {
    // The values cover what a serialiser can damage: markup characters, an ampersand that already
    // looks like an entity and must be escaped again, the CDATA end mark, blanks at the edges or
    // alone, and a character needing a surrogate pair. The carriage returns matter because an XML
    // parser turns literal ones into line feeds.
    const QString values[] = {
        QStringLiteral("<"),
        QStringLiteral("&"),
        QStringLiteral("\""),
        QStringLiteral("'"),
        QStringLiteral("a<b>&c\"d'e&amp;"),
        QStringLiteral("]]>"),
        QStringLiteral("风险金计提回补台账"),
        QStringLiteral("line1\r\nline2\rline3\nend"),
        QStringLiteral("  blanks  \t"),
        QStringLiteral(" "),
        QString(),
        QStringLiteral("𠀀 beyond the BMP"),
    };
    for (const QString& value : values) {
        TXMLOperator op(QStringLiteral("<param/>"));
        op.SetElement(QString(), {QStringLiteral("v")}, {value}, QString(), 0);
        const QString xml = Xml(op);
        EXPECT_EQ(ReadBack(xml, QStringLiteral("v")), value) << xml.toStdString();

        // Parsed again by the operator itself and serialised once more, the
        // text is unchanged.
        TXMLOperator again(xml);
        // Compares document text with document text, so a value escaped twice or a blank lost in
        // the second pass would show.
        EXPECT_EQ(Xml(again), xml);
    }
}

TEST(XMLOperator, OnlyValuesCarryCarriageReturns) {
    // Line ends of the parsed text are normalised; instructions are dropped.
    TXMLOperator op(QStringLiteral("<param><!--a\r\nb--><?pi x\ry?><![CDATA[c\r\nd]]></param>"));
    op.SetElement(QString(), {QStringLiteral("v")}, {QStringLiteral("1\r2")}, QString(), 0);
    // CR LF inside the parsed comment and CDATA section has become a single LF. The CR set as a
    // value is written as a character reference, which parsers do not normalise, so it survives
    // another reading.
    EXPECT_EQ(Xml(op), QStringLiteral("<param><!--a\nb--><![CDATA[c\nd]]><v>1&#13;2</v></param>"));
}

TEST(XMLOperator, BuildsTheQueryParameterDocument) {
    TXMLOperator op(QStringLiteral("<param/>"));
    op.SetElement(QString(), {QStringLiteral("ztbh")}, {QStringLiteral("1,3")}, QString(), 0);
    // Names and values pair up by index, and new elements are appended in that order. The begin
    // date lies after the end date, yet both are written as given: the operator does not judge
    // values.
    op.SetElement(QString(), {QStringLiteral("begindate"), QStringLiteral("enddate")},
                  {QStringLiteral("2024-02-01"), QStringLiteral("2024-01-31")}, QString(), 0);
    op.SetElement(QString(), {QStringLiteral("l_tzlb")}, {QStringLiteral("0")}, QString(), 0);
    EXPECT_EQ(Xml(op), QStringLiteral("<param><ztbh>1,3</ztbh><begindate>2024-02-01</begindate>"
                                      "<enddate>2024-01-31</enddate><l_tzlb>0</l_tzlb></param>"));
}

TEST(XMLOperator, ReplacesPresentElementsAndKeepsTheRest) {
    TXMLOperator op(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                                   "<param>\n  <!-- host -->\n  <extra a=\"1\">x</extra>\n"
                                   "  <ztbh kind=\"list\">9<sub>old</sub></ztbh>\n</param>"));
    // One call does both jobs: ztbh exists, so its content "9" and its child are replaced while
    // the attribute stays, and l_tzlb is missing, so it is appended.
    op.SetElement(QString(), {QStringLiteral("ztbh"), QStringLiteral("l_tzlb")},
                  {QStringLiteral("2"), QStringLiteral("1")}, QString(), 0);
    // The element now exists, so its "1" becomes "2" and no second l_tzlb is added.
    op.SetElement(QString(), {QStringLiteral("l_tzlb")}, {QStringLiteral("2")}, QString(), 0);
    // The declaration and the whitespace used for layout do not come back, while the comment and
    // the untouched element do.
    EXPECT_EQ(Xml(op), QStringLiteral("<param><!-- host --><extra a=\"1\">x</extra>"
                                      "<ztbh kind=\"list\">2</ztbh><l_tzlb>2</l_tzlb></param>"));
}

TEST(XMLOperator, APathNamesAnElementBelowTheRoot) {
    TXMLOperator op(QStringLiteral("<param><filter><x>1</x></filter></param>"));
    // The step "filter" is found and "dates" is missing, so the path creates it inside the
    // existing filter.
    op.SetElement(QStringLiteral("filter/dates"), {QStringLiteral("begin")},
                  {QStringLiteral("2024-01-01")}, QString(), 0);
    // Slashes at either end of the path add no step; this names the same filter element.
    op.SetElement(QStringLiteral("/filter/"), {QStringLiteral("x")}, {QStringLiteral("2")},
                  QString(), 0);
    op.SetElement(QString(), {QStringLiteral("账套")}, {QStringLiteral("主")}, QString(), 0);
    EXPECT_EQ(Xml(op), QStringLiteral("<param><filter><x>2</x><dates><begin>2024-01-01</begin>"
                                      "</dates></filter><账套>主</账套></param>"));
}

TEST(XMLOperator, RefusesBadArgumentsAndLeavesTheDocument) {
    const QString start = QStringLiteral("<param><a>1</a></param>");
    const struct {
        const char* what;
        QString path;
        QStringList names;
        QStringList values;
        QString text;
        int number;
        const char* messageContains;
    } cases[] = {
        {"more names than values", {}, {"a", "b"}, {"1"}, {}, 0, "2 element names but 1 values"},
        {"more values than names", {}, {"a"}, {"1", "2"}, {}, 0, "1 element names but 2 values"},
        {"empty name", {}, {""}, {"1"}, {}, 0, "is not an element name"},
        {"name with a blank", {}, {"a b"}, {"1"}, {}, 0, "\"a b\" is not an element name"},
        {"name starting with a digit", {}, {"1a"}, {"1"}, {}, 0, "is not an element name"},
        {"markup as a name", {}, {"<x>"}, {"1"}, {}, 0, "is not an element name"},
        {"bad path step", "a/<b>", {"c"}, {"1"}, {}, 0, "which is not an element name"},
        {"control character",
         {},
         {"a"},
         {QStringLiteral("x\x01y")},
         {},
         0,
         "character XML cannot carry"},
        {"lone surrogate",
         {},
         {"a"},
         {QString(QChar(0xD800))},
         {},
         0,
         "character XML cannot carry"},
        {"text argument", {}, {"a"}, {"1"}, "t", 0, "must be empty and 0"},
        {"number argument", {}, {"a"}, {"1"}, {}, 1, "must be empty and 0"},
    };
    for (const auto& c : cases) {
        // A fresh operator for each case, so a change let through by one could not affect the
        // next.
        TXMLOperator op(start);
        try {
            op.SetElement(c.path, c.names, c.values, c.text, c.number);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EXMLOperatorError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messageContains)))
                << c.what << ": " << e.Message().toStdString();
        }
        // Runs after the exception was caught. For the path "a/<b>" the first step is present and
        // valid, so this also shows that a bad later step leaves nothing half built.
        EXPECT_EQ(Xml(op), start) << c.what;
    }
}

TEST(XMLOperator, ANonWellFormedTextRaisesAClearError) {
    const struct {
        const char* xml;
        const char* messageContains;
    } cases[] = {
        {"", "no document element"},
        {"   ", "no document element"},
        {"<param>", "at character"},
        {"<a></b>", "mismatch at character 6"},
        {"<账套></b>", "mismatch at character 7"},
        {"plain text", "not well-formed"},
        {"<a/><b/>", "a second element outside the root"},
        {"<a/><![CDATA[x]]>", "outside the root"},
    };
    for (const auto& c : cases) {
        try {
            TXMLOperator op(QString::fromUtf8(c.xml));
            ADD_FAILURE() << c.xml << ": no exception";
        } catch (const EXMLOperatorError& e) {
            // The fixed opening lets a caller recognise the failure, and the detail follows it.
            // Reported positions count characters: from the "a" case to the "账套" case the position
            // moves from 6 to 7, although the name grows by five UTF-8 bytes.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The XML text is not well-formed")))
                << e.Message().toStdString();
            EXPECT_TRUE(
                e.Message().contains(QString::fromUtf8(c.messageContains), Qt::CaseInsensitive))
                << c.xml << ": " << e.Message().toStdString();
        }
    }
}

TEST(XMLOperator, TheDocumentBelongsToTheOperator) {
    auto op = std::make_unique<TXMLOperator>(QStringLiteral("<param/>"));
    // A borrowed pointer: it stays valid across edits but only as long as the operator lives, so
    // it must not be used after the reset below.
    TXMLDOMDocument* document = op->DOMDocument();
    ASSERT_NE(document, nullptr);
    op->SetElement(QString(), {QStringLiteral("ztbh")}, {QStringLiteral("5")}, QString(), 0);
    // The same document object follows the edits.
    EXPECT_EQ(op->DOMDocument(), document);
    EXPECT_EQ(document->xml(), QStringLiteral("<param><ztbh>5</ztbh></param>"));
    op.reset(); // the caller frees the operator, and with it the document
}

} // namespace
