// XmlToRecordSet over the three forms an answer takes: the business method's
// result variant (UTF-8 bytes or text), a wide text and a GBK text.
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "data/AdoXml.h"
#include "lwfalib/lwXmlToRecordSet.h"

namespace {

// Checks that one ADO rowset document gives the same rows in each form it may arrive in, and that
// a failed reading leaves the caller's recordset in place. The shared input declares a single
// string column, MC, and holds two rows. Names turns a recordset into a list of that column so
// that results compare in one step.
const QString kAnswer =
    QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                   "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                   "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                   "<s:AttributeType name='MC' rs:number='1'><s:datatype dt:type='string'/>"
                   "</s:AttributeType></s:ElementType></s:Schema>"
                   "<rs:data><z:row MC='计提回补'/><z:row MC='风险金'/></rs:data></xml>");

QStringList Names(const RecordsetPtr& rs) {
    QStringList names;
    for (rs->MoveFirst(); !rs->adoEOF(); rs->MoveNext())
        names << rs->Collect(QStringLiteral("MC")).AsString();
    return names;
}

TEST(XmlToRecordSet, ReadsEveryFormOfTheAnswerAlike) {
    const QStringList expected = {QStringLiteral("计提回补"), QStringLiteral("风险金")};
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    // The declared type matters: encode returns a lazy object that does its work on conversion to
    // QByteArray.
    const QByteArray ansi = gbk.encode(kAnswer);
    // If the bytes equalled the UTF-8 form, the GBK case would prove nothing.
    ASSERT_NE(ansi, kAnswer.toUtf8());
    RecordsetPtr rs;
    XmlToRecordSet(Variant::FromUtf8(kAnswer.toUtf8()), rs);
    EXPECT_EQ(Names(rs), expected);
    XmlToRecordSet(Variant(kAnswer), rs);
    EXPECT_EQ(Names(rs), expected);
    XmlToRecordSet(kAnswer, rs);
    EXPECT_EQ(Names(rs), expected);
    XmlToRecordSet(ansi, rs);
    EXPECT_EQ(Names(rs), expected);
}

TEST(XmlToRecordSet, AFailureKeepsWhatTheOutputHeld) {
    RecordsetPtr rs;
    XmlToRecordSet(kAnswer, rs);
    const RecordsetPtr before = rs;
    QByteArray cut = kAnswer.toUtf8();
    // The closing tags take 16 bytes and the end of the last row 3, so the twentieth byte removed
    // is the last of 金: the cut splits a character as well as the markup.
    cut.chop(20);
    EXPECT_THROW(XmlToRecordSet(Variant::FromUtf8(cut), rs), EAdoXmlError);
    EXPECT_EQ(rs, before);
    EXPECT_THROW(XmlToRecordSet(QString::fromUtf8(cut), rs), EAdoXmlError);
    EXPECT_THROW(XmlToRecordSet(QByteArray("<xml"), rs), EAdoXmlError);
    EXPECT_EQ(rs, before);
}

} // namespace
