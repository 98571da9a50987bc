// How the XML readers treat document type declarations: a DOCTYPE with
// entity declarations (an external entity naming a local file and a remote
// parameter entity; the nested "billion laughs" entities) is skipped, and a
// reference to a declared entity stays as the plain text "&name;": nothing
// is fetched, nothing is expanded. The documents are the regression inputs
// of the fuzz corpora.

#include <QFile>
#include <gtest/gtest.h>

#ifdef LW_FUZZ_HAVE_adoxml
#include "data/AdoXml.h"
#include "lwfalib/lwXmlToRecordSet.h"
#endif
#ifdef LW_FUZZ_HAVE_xml_operator
#include "lwfalib/lwXMLOperator.h"
#endif
#ifdef LW_FUZZ_HAVE_host_param
#include "host/LedgerBusinessService.h"
#endif

namespace {

QByteArray Input(const char* target, const char* name) {
    QFile file(QStringLiteral(LW_FUZZ_SOURCE_DIR "/corpus/%1/%2")
                   .arg(QLatin1String(target), QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

struct Case {
    const char* File;
    const char* Reference; // the entity reference, kept as text
};
const Case kCases[] = {{"doctype-billion-laughs.xml", "&lol9;"},
                       {"doctype-external-entity.xml", "&xxe;"}};

#ifdef LW_FUZZ_HAVE_adoxml
TEST(XmlEntities, AdoXmlKeepsReferencesAsText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.File);
        const QByteArray bytes = Input("adoxml", c.File);
        ASSERT_FALSE(bytes.isEmpty());
        const RecordsetPtr fromBytes = AdoXml::Read(bytes);
        RecordsetPtr fromText;
        XmlToRecordSet(QString::fromUtf8(bytes), fromText);
        for (const RecordsetPtr& rs : {fromBytes, fromText}) {
            ASSERT_EQ(rs->RecordCount(), 1);
            EXPECT_EQ(rs->Collect(QStringLiteral("VC_MC")).AsString(),
                      QString::fromLatin1(c.Reference));
        }
    }
}
#endif

#ifdef LW_FUZZ_HAVE_xml_operator
TEST(XmlEntities, XmlOperatorDropsTheDeclarationAndEscapesReferences) {
    const struct {
        const char* File;
        const char* Element; // the element's text as written again
    } cases[] = {{"doctype-billion-laughs.xml", "<ztbh>&amp;c;</ztbh>"},
                 {"doctype-external-entity.xml", "<ztbh>&amp;xxe;</ztbh>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TXMLOperator op(QString::fromUtf8(Input("xml_operator", c.File)));
        const QString xml = op.DOMDocument()->xml();
        EXPECT_FALSE(xml.contains(QStringLiteral("DOCTYPE"))) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("ENTITY"))) << xml.toStdString();
        EXPECT_EQ(xml, QStringLiteral("<param>%1</param>").arg(QLatin1String(c.Element)));
    }
}
#endif

#ifdef LW_FUZZ_HAVE_host_param
TEST(XmlEntities, HostRefusesTheUnexpandedReference) {
    const struct {
        const char* File;
        const char* Shown; // what the error text quotes
    } cases[] = {{"doctype-billion-laughs.xml", "\"&c;\""},
                 {"doctype-external-entity.xml", "\"&xxe;\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TLedgerQuery query;
        QString error;
        EXPECT_FALSE(
            ParseLedgerQuery(QString::fromUtf8(Input("host_param", c.File)), query, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.Shown))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("root:"))) << error.toStdString();
    }
}
#endif

} // namespace
