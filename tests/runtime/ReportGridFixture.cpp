/*
 * Provides repeatable sample data, a live grid view over it, the report library's two entry points
 * and the text of a PDF. Sample is the one source of row values: SampleXml writes them as an ADO
 * recordset, ReportView loads that XML into its data set and lays out the grid, and a test can
 * call Sample again for the values to expect. The pick lists in ReportView and the texts in
 * BookText and KindText have to stay in step. LoadReportToExcel and LoadReportPrint share one
 * library handle, opened on first use.
 */
#ifdef LW_HAVE_REPORT_LIBRARY
#include "ReportGridFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "data/AdoXml.h"

namespace lwreport::test {

// Eight of the ten grid columns: the field-less check-box column and the invisible 备注 are left
// out. The order has to follow the column table in ReportView.
const QStringList ExportedTitles{QStringLiteral("账套"),     QStringLiteral("日期"),
                                 QStringLiteral("类型"),     QStringLiteral("计提净值"),
                                 QStringLiteral("计提比例"), QStringLiteral("金额"),
                                 QStringLiteral("启用"),     QStringLiteral("单位名称")};

// Depends on i alone, so the row written to the XML and the row expected later are the same. Row
// 7, for example, has Id 1007, Book 2, Kind 2, Value 7003.5625, Ratio 0.875 and no Amount.
SampleRow Sample(int i) {
    SampleRow r;
    r.Id = 1000 + i;
    // 9 is deliberately outside the pick list. The test for ten comes first, so row 30 gets 9 and
    // not the 1 that i % 3 would give.
    r.Book = i % 10 == 0 ? 9 : 1 + i % 3;
    r.Date = QDate(2024, 1, 1).addDays(i);
    r.Kind = 1 + i % 2;
    // Grows with i, so sorting by this value in descending order exactly reverses the rows. The
    // fraction is a power of two and is held exactly in a double.
    r.Value = i * 1000.5 + 0.0625;
    r.Ratio = i / 8.0;
    if (i % 7 != 0)
        r.Amount = -12.25 * i;
    r.Enabled = i % 2 == 0;
    r.Note = QStringLiteral("备注%1").arg(i);
    // Padding to three digits keeps one name from being part of another: unpadded, 单位1 would also
    // be found inside 单位12.
    r.Name = QStringLiteral("单位%1").arg(i, 3, 10, QLatin1Char('0'));
    return r;
}

QString BookText(int book) {
    static const QStringList texts{QStringLiteral("1_北京"), QStringLiteral("2_上海"),
                                   QStringLiteral("3_深圳")};
    // Keys are 1-based and the list is 0-based. The range check comes first, so 9 gives an empty
    // text and does not index past the end.
    return book >= 1 && book <= 3 ? texts[book - 1] : QString();
}

// Any kind other than 1 counts as 回补; Sample produces only 1 and 2.
QString KindText(int kind) {
    return kind == 1 ? QStringLiteral("计提") : QStringLiteral("回补");
}

// Writes the schema first, then one z:row element per sample. A count of 0 gives a valid schema
// with no rows.
QString SampleXml(int count) {
    QString xml = QStringLiteral(
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"
        " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
        " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
        "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
        "<s:AttributeType name='L_ID' rs:number='1' rs:hidden='true'>"
        "<s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>"
        "<s:AttributeType name='L_ZTBH' rs:number='2'>"
        "<s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>"
        "<s:AttributeType name='D_RQ' rs:number='3'>"
        "<s:datatype dt:type='dateTime' rs:dbtype='timestamp'/></s:AttributeType>"
        "<s:AttributeType name='L_TZLB' rs:number='4'>"
        "<s:datatype dt:type='ui1' dt:maxLength='1'/></s:AttributeType>"
        "<s:AttributeType name='EN_JTJZ' rs:number='5' rs:nullable='true'>"
        "<s:datatype dt:type='number' rs:dbtype='numeric' rs:scale='4' rs:precision='18'/>"
        "</s:AttributeType>"
        "<s:AttributeType name='EN_JTBL' rs:number='6' rs:nullable='true'>"
        "<s:datatype dt:type='float' dt:maxLength='8'/></s:AttributeType>"
        "<s:AttributeType name='EN_JE' rs:number='7' rs:nullable='true'>"
        "<s:datatype dt:type='number' rs:dbtype='currency' dt:maxLength='8'/></s:AttributeType>"
        "<s:AttributeType name='B_QY' rs:number='8' rs:nullable='true'>"
        "<s:datatype dt:type='boolean' dt:maxLength='2'/></s:AttributeType>"
        "<s:AttributeType name='VC_BZ' rs:number='9' rs:nullable='true'>"
        "<s:datatype dt:type='string' dt:maxLength='100'/></s:AttributeType>"
        "<s:AttributeType name='VC_NAME' rs:number='10' rs:nullable='true'>"
        "<s:datatype dt:type='string' dt:maxLength='100'/></s:AttributeType>"
        "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema><rs:data>");
    for (int i = 1; i <= count; ++i) {
        const SampleRow r = Sample(i);
        // The attribute names must match those in the schema. Seventeen significant digits let
        // each double be read back unchanged. Row 7 gets D_RQ='2024-01-08T00:00:00'.
        xml += QStringLiteral("<z:row L_ID='%1' L_ZTBH='%2' D_RQ='%3T00:00:00' L_TZLB='%4'"
                              " EN_JTJZ='%5' EN_JTBL='%6'")
                   .arg(r.Id)
                   .arg(r.Book)
                   .arg(r.Date.toString(Qt::ISODate))
                   .arg(r.Kind)
                   .arg(r.Value, 0, 'g', 17)
                   .arg(r.Ratio, 0, 'g', 17);
        // In this format a null is an attribute that is not there, so every seventh row simply has
        // no EN_JE.
        if (r.Amount)
            xml += QStringLiteral(" EN_JE='%1'").arg(*r.Amount, 0, 'g', 17);
        // The texts go in without XML escaping, so Note and Name have to stay free of quotes,
        // ampersands and angle brackets.
        xml +=
            QStringLiteral(" B_QY='%1' VC_BZ='%2' VC_NAME='%3'/>")
                .arg(r.Enabled ? QStringLiteral("True") : QStringLiteral("False"), r.Note, r.Name);
    }
    xml += QStringLiteral("</rs:data></xml>");
    return xml;
}

ReportView::ReportView(int rows) {
    Frame = new QWidget;
    Frame->setObjectName(QStringLiteral("frmList"));
    Frame->resize(900, 400);
    auto* panel = new QWidget(Frame);
    panel->setGeometry(0, 0, 900, 360);
    Footer = new QLabel(QStringLiteral("制表：测试员"), Frame);
    Footer->setObjectName(QStringLiteral("lblFoot"));
    Footer->setGeometry(0, 370, 300, 20);

    DataSet = new TADODataSet(nullptr);
    DataSet->SetEnableBCD(false);
    DataSet->SetRecordset(AdoXml::Read(SampleXml(rows)));
    // The formats belong to fields, which are looked up once the recordset is in place. The casts
    // are unchecked and rely on the schema giving these three columns numeric types.
    static_cast<TNumericField*>(DataSet->FieldByName(QStringLiteral("EN_JTJZ")))
        ->SetDisplayFormat(QStringLiteral(",##0.00##"));
    static_cast<TNumericField*>(DataSet->FieldByName(QStringLiteral("EN_JTBL")))
        ->SetDisplayFormat(QStringLiteral(",##0.00########"));
    static_cast<TNumericField*>(DataSet->FieldByName(QStringLiteral("EN_JE")))
        ->SetDisplayFormat(QStringLiteral(",##0.00######"));
    Source = new TDataSource(nullptr);
    Source->SetDataSet(DataSet);

    Grid = new TDBGridEh(nullptr);
    struct ColumnDef {
        const char* field;
        const char* title;
        int width;
    };
    // The order matters, because the settings below address columns by index. Field names are in
    // lower case while the XML has upper case, so binding them depends on a match that ignores
    // case.
    const ColumnDef columns[] = {{"_Select", "选择", 30},      {"l_ztbh", "账套", 120},
                                 {"d_rq", "日期", 80},         {"l_tzlb", "类型", 60},
                                 {"en_jtjz", "计提净值", 100}, {"en_jtbl", "计提比例", 110},
                                 {"en_je", "金额", 100},       {"b_qy", "启用", 40},
                                 {"vc_bz", "备注", 80},        {"vc_name", "单位名称", 120}};
    for (const ColumnDef& s : columns) {
        TColumnEh* c = Grid->Columns()->Add();
        c->SetFieldName(QString::fromUtf8(s.field));
        c->Title()->SetCaption(QString::fromUtf8(s.title));
        c->SetWidth(s.width);
    }
    TDBGridColumnsEh& cols = *Grid->Columns();
    cols[0]->SetCheckboxes(true);
    cols[1]->SetAlignment(taLeftJustify);
    // Keys and texts pair up by position: key 2 shows 2_上海. A key that is not listed, such as 9,
    // has no text.
    cols[1]->KeyList()->SetCommaText(QStringLiteral("1,2,3"));
    cols[1]->PickList()->SetCommaText(QStringLiteral("1_北京,2_上海,3_深圳"));
    cols[3]->KeyList()->SetCommaText(QStringLiteral("1,2"));
    cols[3]->PickList()->SetCommaText(QStringLiteral("计提,回补"));
    cols[3]->SetAlignment(taCenter);
    cols[7]->SetCheckboxes(true);
    cols[8]->SetVisible(false);
    Grid->SetFrozenCols(4);
    Grid->SetDataSource(Source);
    Grid->SetParent(panel);
    Grid->setGeometry(0, 0, 900, 360);
    Frame->show();
    (void)QTest::qWaitForWindowExposed(Frame);
}

// Takes the view down from consumer to provider: the grid before its data source, the source
// before its data set. The grid goes before Frame, which would otherwise delete it as a child
// widget; the panel and the footer label are left to Frame.
ReportView::~ReportView() {
    Free(Grid);
    Free(Source);
    Free(DataSet);
    delete Frame;
}

namespace {

// The static handle means one load per process. It is not closed, so routine pointers taken from
// it stay valid until the process ends. RTLD_NOW makes unresolved functions show up here and not
// at a first call.
void* ReportLibrary() {
    static void* handle = dlopen(LW_REPORT_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        ADD_FAILURE() << "cannot load " << LW_REPORT_LIBRARY_FILE << ": " << dlerror();
    return handle;
}

// The cast from dlsym's untyped pointer is unchecked, so F must be the exact signature of the
// exported routine. The failures added here do not stop the test; a caller has to check for
// nullptr before calling.
template <typename F> F Routine(const char* name) {
    void* handle = ReportLibrary();
    if (!handle)
        return nullptr;
    auto* routine = reinterpret_cast<F>(dlsym(handle, name));
    if (!routine)
        ADD_FAILURE() << name << " not exported";
    return routine;
}

} // namespace

TReportToExcelProc LoadReportToExcel() {
    return Routine<TReportToExcelProc>(LwReportToExcelRoutine);
}

TReportPrintProc LoadReportPrint() {
    return Routine<TReportPrintProc>(LwReportPrintRoutine);
}

QString PdfText(const QString& file) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext not found (poppler-utils; scripts/setup installs it)";
        return {};
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                   QStringLiteral("-")});
    // The checks run in this order because an exit code means something only after a normal exit.
    // A tool that never started, or ran over 30 seconds, already fails the first one.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace lwreport::test
#endif
