// Reading ADO persisted XML in slices: answers larger than a slice, markup
// between rows that looks like a row, rows in rs:insert/rs:update/rs:delete,
// and the bad inputs a large answer may bring (cut off, never closed, one
// huge value, deep nesting).
#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>

#include "DataFixtures.h"
#include "data/AdoXml.h"
#include "data/AdoXmlWriter.h"

namespace {

// N rows of an integer, a text (with characters that are escaped), a
// floating point number and a date; every seventh text is null.
std::shared_ptr<RowStore> ManyRows(int rows) {
    auto store = std::make_shared<RowStore>();
    const auto add = [&](const char* name, DataTypeEnum type) {
        AddTestColumn(*store, name, type);
    };
    add("ID", adInteger);
    add("NAME", adVarWChar);
    add("AMT", adDouble);
    add("D", adDBTimeStamp);
    for (int i = 0; i < rows; ++i) {
        store->Column(0).AppendInt(i);
        if (i % 7 == 0)
            store->Column(1).AppendNull();
        else
            store->Column(1).AppendText(QStringLiteral("行 %1 <'&'> z:row").arg(i));
        store->Column(2).AppendReal(i / 8.0);
        store->Column(3).AppendReal(45000 + i % 4000);
    }
    store->CommitRows();
    return store;
}

void ExpectSameRows(const RowStore& expected, const RowStore& actual) {
    ASSERT_EQ(actual.ColumnCount(), expected.ColumnCount());
    ASSERT_EQ(actual.RowCount(), expected.RowCount());
    for (int c = 0; c < expected.ColumnCount(); ++c)
        for (std::size_t r = 0; r < expected.RowCount(); ++r)
            ASSERT_TRUE(expected.Value(c, r) == actual.Value(c, r))
                << "column " << c << " row " << r;
}

std::shared_ptr<RowStore> ReadBytes(const QByteArray& xml) {
    return AdoXml::ReadRows(xml.constData(), static_cast<std::size_t>(xml.size()));
}

TEST(AdoXmlStream, ReadsAnAnswerOfManySlicesAsWritten) {
    const auto store = ManyRows(60000); // several slices
    const QByteArray xml = AdoXml::WriteRows(*store);
    ASSERT_GT(xml.size(), 4 << 20);
    ExpectSameRows(*store, *ReadBytes(xml));
    // The same through the wide text.
    ExpectSameRows(*store, *AdoXml::ReadRows(QString::fromUtf8(xml)));
}

TEST(AdoXmlStream, MarkupBetweenRowsThatLooksLikeARowIsNoRow) {
    const auto store = ManyRows(60000);
    QByteArray xml = AdoXml::WriteRows(*store);
    // Every 5000th row gets a comment, a CDATA section, a processing
    // instruction or an element around a row in front of it: a cut in front
    // of "<z:row" inside them must not split them.
    const char* const junk[] = {"<!-- <z:row ID='-1'/> -->", "<![CDATA[ <z:row ID='-2'/> ]]>",
                                "<?note <z:row ID='-3'/> ?>", "<other><z:row ID='-4'/></other>"};
    int n = 0;
    for (qsizetype at = xml.indexOf("<z:row ID='1000"); at >= 0;
         at = xml.indexOf("<z:row ID='", at + 4000 * 40)) {
        xml.insert(at, junk[n++ % 4]);
        at += 40;
    }
    ASSERT_GT(n, 8);
    ExpectSameRows(*store, *ReadBytes(xml));
}

QByteArray OneIntColumn(const QByteArray& rows) {
    return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
           "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
           "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
           "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
           "<s:AttributeType name='A' rs:number='1' rs:nullable='true'>"
           "<s:datatype dt:type='int'/></s:AttributeType></s:ElementType></s:Schema>"
           "<rs:data>" +
           rows + "</rs:data></xml>";
}

std::vector<std::int64_t> Values(const RowStore& store) {
    std::vector<std::int64_t> v;
    for (std::size_t r = 0; r < store.RowCount(); ++r)
        v.push_back(store.Column(0).Int(r));
    return v;
}

TEST(AdoXmlStream, PendingChangesReadAsTheCurrentRows) {
    // Inserted and updated rows are current rows (an update's rs:original
    // holds the values before), deleted rows are gone; document order.
    const QByteArray xml =
        OneIntColumn("<z:row A='1'/><rs:insert><z:row A='2'/><z:row A='3'/></rs:insert>"
                     "<rs:update><rs:original><z:row A='40'/></rs:original><z:row A='4'/>"
                     "</rs:update><rs:delete><z:row A='50'/></rs:delete><z:row A='6'/>");
    EXPECT_EQ(Values(*ReadBytes(xml)), (std::vector<std::int64_t>{1, 2, 3, 4, 6}));
}

TEST(AdoXmlStream, TheSchemaMayFollowTheRows) {
    QByteArray xml = OneIntColumn("<z:row A='7'/><z:row/>");
    const qsizetype from = xml.indexOf("<s:Schema"), to = xml.indexOf("</s:Schema>") + 11;
    const QByteArray schema = xml.mid(from, to - from);
    xml.remove(from, to - from);
    xml.insert(xml.indexOf("</xml>"), schema);
    const auto store = ReadBytes(xml);
    ASSERT_EQ(store->RowCount(), 2u);
    EXPECT_EQ(store->Column(0).Int(0), 7);
    EXPECT_TRUE(store->Column(0).IsNull(1));
}

TEST(AdoXmlStream, ADocumentThatIsNotXmlIsRefusedAsSuchBeforeABadValue) {
    // Row 1's value is bad, but the document is broken further on: the
    // refusal names what a whole parse names.
    QByteArray rows = "<z:row A='x'/>";
    for (int i = 0; i < 100000; ++i)
        rows += "<z:row A='" + QByteArray::number(i) + "'/>";
    rows += "<z:row A='1'";
    const QString message = ErrorOf([&] { ReadBytes(OneIntColumn(rows)); });
    EXPECT_TRUE(message.contains(QStringLiteral("not a well-formed XML document")))
        << message.toStdString();
    // Without the break, the value is named.
    rows.chop(12);
    EXPECT_TRUE(ErrorOf([&] {
                    ReadBytes(OneIntColumn(rows));
                }).contains(QStringLiteral("row 1, column 'A': the value 'x'")));
}

struct BadInput {
    const char* Name;
    QByteArray (*Make)();
    const char* Says; // the one error names this
};

QByteArray BigAnswer() {
    return AdoXml::WriteRows(*ManyRows(40000));
}

const BadInput kBadInputs[] = {
    {"cut off mid-row",
     [] {
         const QByteArray xml = BigAnswer();
         return xml.left(xml.indexOf("<z:row ID='30000'") + 25);
     },
     "not a well-formed XML document"},
    {"an attribute that never closes",
     [] {
         const QByteArray xml = BigAnswer();
         return xml.left(xml.indexOf("<z:row ID='20000'") + 11) + QByteArray(3 << 20, 'x');
     },
     "not a well-formed XML document"},
    {"a 50 MB attribute",
     [] {
         QByteArray xml = BigAnswer();
         xml.insert(xml.indexOf("<z:row ID='20000'"),
                    "<z:row NAME='" + QByteArray(50 << 20, 'x') + "'/>");
         return xml;
     },
     "a tag is longer than 16 MiB"},
    {"200,000-deep nesting in the rows",
     [] {
         QByteArray xml = BigAnswer();
         const qsizetype at = xml.indexOf("<z:row ID='20000'");
         QByteArray deep;
         for (int i = 0; i < 200000; ++i)
             deep += "<a>";
         for (int i = 0; i < 200000; ++i)
             deep += "</a>";
         xml.insert(at, deep);
         return xml;
     },
     "nested deeper than 1000 levels"},
    {"200,000-deep nesting never closed",
     [] {
         QByteArray deep = "<xml>";
         for (int i = 0; i < 200000; ++i)
             deep += "<s:Schema>";
         return deep;
     },
     "nested deeper than 1000 levels"},
};

class AdoXmlBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(AdoXmlBadInput, OneClearErrorThatNamesWhere) {
    const QByteArray xml = GetParam().Make();
    QString message;
    try {
        ReadBytes(xml);
        ADD_FAILURE() << "read";
    } catch (const EAdoXmlError& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QLatin1String(GetParam().Says))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("offset"))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, AdoXmlBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.Name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace

namespace {

TEST(AdoXmlStream, AnAnswerGivenUpReadsAsOneOnlyRead) {
    const auto store = ManyRows(120000);
    QByteArray xml = AdoXml::WriteRows(*store);
    const QByteArray kept = xml; // shared: only read
    ExpectSameRows(*store, *AdoXml::ReadRows(QByteArray(kept)));
    EXPECT_EQ(kept, AdoXml::WriteRows(*store));
    // Given up: its pages go back as they are read, the rows are the same.
    xml.detach();
    ExpectSameRows(*store, *AdoXml::ReadRows(std::move(xml)));
    // A broken one given up is refused as the bytes are.
    QByteArray cut = kept.left(kept.size() - 100);
    cut.detach();
    EXPECT_TRUE(ErrorOf([&] {
                    AdoXml::ReadRows(std::move(cut));
                }).contains(QStringLiteral("not a well-formed XML document")));
}

} // namespace

namespace {

// Reads on `threads` threads (1: the calling thread alone) while it lives.
class TReadThreads {
public:
    explicit TReadThreads(int threads) { AdoXml::SetReadThreads(threads); }
    ~TReadThreads() { AdoXml::SetReadThreads(0); }
    TReadThreads(const TReadThreads&) = delete;
    TReadThreads& operator=(const TReadThreads&) = delete;
};

// What a read gives: the rows written again, or the one error's message.
QByteArray Outcome(const QByteArray& xml, int threads, bool givenUp = false) {
    const TReadThreads using_(threads);
    try {
        QByteArray bytes = xml;
        if (givenUp)
            bytes.detach();
        const auto store = givenUp ? AdoXml::ReadRows(std::move(bytes)) : ReadBytes(bytes);
        return AdoXml::WriteRows(*store);
    } catch (const EAdoXmlError& e) {
        return "error: " + e.Message().toUtf8();
    }
}

// A large answer reads the same, rows and faults alike, on one thread and
// on several: slices read apart join in order, and a slice that does not
// read cleanly on its own is read again as one thread reads it.
TEST(AdoXmlStream, ReadsAlikeOnOneThreadAndOnSeveral) {
    const QByteArray plain = AdoXml::WriteRows(*ManyRows(120000));
    ASSERT_GT(plain.size(), 8 << 20);
    const auto at = [&](const QByteArray& xml, int id) {
        return xml.indexOf("<z:row ID='" + QByteArray::number(id) + "'");
    };
    const struct {
        const char* name;
        QByteArray xml;
    } cases[] = {
        {"plain", plain},
        // Nulls first met in a late slice, a text past ASCII, a date with
        // seven fraction digits, pending changes.
        {"late nulls and changes",
         [&] {
             QByteArray xml = plain;
             xml.replace("AMT='12500'", "");
             xml.insert(at(xml, 90000),
                        "<rs:insert><z:row ID='-1' NAME='\xE6\x96\xB0' "
                        "D='2024-12-31T23:59:59.9999999'/></rs:insert><rs:delete><z:row "
                        "ID='-2'/></rs:delete>");
             return xml;
         }()},
        // Markup that a cheap cut falls into.
        {"comment across a cut",
         [&] {
             QByteArray xml = plain;
             const qsizetype from = at(xml, 30000);
             xml.insert(at(xml, 36000), "-->");
             xml.insert(from, "<!-- ");
             return xml;
         }()},
        {"bad value late",
         [&] {
             QByteArray xml = plain;
             xml.replace(at(xml, 100000) + 11, 6, "10000x");
             return xml;
         }()},
        {"unknown attribute late",
         [&] {
             QByteArray xml = plain;
             xml.insert(at(xml, 80000) + 6, " NOPE='1'");
             return xml;
         }()},
        {"bad value early, broken late",
         [&] {
             QByteArray xml = plain;
             xml.replace(at(xml, 10) + 11, 2, "1x");
             xml.insert(at(xml, 110000), "<z:row ID='1'");
             return xml;
         }()},
        {"cut off", plain.left(at(plain, 100000) + 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray one = Outcome(c.xml, 1);
        EXPECT_EQ(Outcome(c.xml, 4), one);
        EXPECT_EQ(Outcome(c.xml, 0), one); // the machine's threads
        EXPECT_EQ(Outcome(c.xml, 3, true), one);
        if (std::string_view(c.name) == "plain")
            EXPECT_EQ(one, plain);
        else if (std::string_view(c.name).starts_with("bad") ||
                 std::string_view(c.name).starts_with("unknown") ||
                 std::string_view(c.name) == "cut off")
            EXPECT_TRUE(one.startsWith("error: ")) << one.left(200).toStdString();
        else
            EXPECT_FALSE(one.startsWith("error: ")) << one.left(200).toStdString();
    }
}

} // namespace

namespace {

// What the writer gives on `threads` threads: the rows in stored order, in
// a view's order, and a block at a time (blocks of several sizes, the
// block writer restarted once).
std::vector<QByteArray> Written(const RowStore& store, int threads) {
    const TReadThreads using_(threads);
    std::vector<std::uint32_t> order;
    for (std::size_t r = store.RowCount(); r-- > 0;)
        if (r % 3 != 1)
            order.push_back(static_cast<std::uint32_t>(r));
    const TRowView view{order.data(), order.size()};
    std::vector<QByteArray> written{AdoXml::WriteRows(store),
                                    AdoXml::WriteRows(store, TRowView{nullptr, 0}),
                                    AdoXml::WriteRows(store, view)};
    const auto blocks = [&](std::initializer_list<int> sizes) {
        std::vector<std::shared_ptr<RowStore>> out;
        std::size_t at = 0;
        for (const int size : sizes) {
            auto block = std::make_shared<RowStore>();
            for (int c = 0; c < store.ColumnCount(); ++c)
                block->AddColumn(store.Info(c));
            for (std::size_t r = at; r < at + static_cast<std::size_t>(size); ++r)
                for (int c = 0; c < store.ColumnCount(); ++c)
                    block->AppendValue(c, store.Value(c, r));
            block->CommitRows();
            out.push_back(block);
            at += static_cast<std::size_t>(size);
        }
        return out;
    };
    const auto parts = blocks({100, 16383, 16384, 40000});
    AdoXml::TBlockWriter writer(*parts[0]);
    writer.Append(*parts[2]);
    writer.Restart();
    for (const auto& block : parts)
        writer.Append(*block);
    written.push_back(writer.Finish());
    // Handed over, so that the small blocks after the first are written
    // ahead on the pool; a restart drops those still being written.
    const auto small = blocks(
        {7, 8192, 5000, 1, 0, 8191, 16384, 3000, 9000, 2000, 4000, 6000, 1000, 8000, 2999, 3000});
    AdoXml::TBlockWriter ahead(*small[0]);
    for (std::size_t i = 0; i < 6; ++i)
        ahead.Append(std::shared_ptr<const RowStore>(small[i]));
    ahead.Restart();
    for (const auto& block : small)
        ahead.Append(std::shared_ptr<const RowStore>(block));
    written.push_back(ahead.Finish());
    return written;
}

// A large answer is written in parts on several threads: its bytes are
// those one thread writes, in stored order, in a view's and block by block
// (small blocks written ahead on the pool as well).
TEST(AdoXmlWriter, WritesAlikeOnOneThreadAndOnSeveral) {
    const auto store = ManyRows(80000);
    const std::vector<QByteArray> one = Written(*store, 1);
    ASSERT_GT(one[0].size(), 4 << 20);
    EXPECT_EQ(one[1].count("<z:row"), 0);
    EXPECT_EQ(one[3].count("<z:row"), 100 + 16383 + 16384 + 40000);
    EXPECT_EQ(one[4].count("<z:row"), 76774);
    EXPECT_TRUE(one[4].startsWith(one[0].left(one[0].indexOf("<z:row"))));
    for (const int threads : {2, 3, 8}) {
        const std::vector<QByteArray> several = Written(*store, threads);
        ASSERT_EQ(several.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i)
            EXPECT_TRUE(several[i] == one[i]) << "threads " << threads << ", case " << i;
    }
    // What one thread writes is what is read back.
    ExpectSameRows(*store, *ReadBytes(one[0]));
}

} // namespace
