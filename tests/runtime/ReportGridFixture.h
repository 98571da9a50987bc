#pragma once
// Test support for the report library's grid side: a list-frame-like report
// view (a frame holding a panel with a data grid over an ADO data set read
// from an ADO XML document, and a footer label), an action carrying the
// report settings as published properties, the built liblwReport.so loaded
// by name, and PDF text through pdftotext.
#ifdef LW_HAVE_REPORT_LIBRARY

#include <QDate>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/ADODB.h"
#include "grid/DBGridEh.h"
#include "lwfalib/lwReportApi.h"

namespace lwreport::test {

// The values of sample row i (1-based, before any sort).
struct SampleRow {
    int Id;                       // L_ID, a hidden recordset column
    int Book;                     // L_ZTBH, 1..3 in the pick list; 9 for every tenth row
    QDate Date;                   // D_RQ
    int Kind;                     // L_TZLB, 1 计提 or 2 回补
    double Value;                 // EN_JTJZ, ",##0.00##"
    double Ratio;                 // EN_JTBL, ",##0.00########"
    std::optional<double> Amount; // EN_JE, ",##0.00######"; null every seventh row
    bool Enabled;                 // B_QY, a check-box column
    QString Note;                 // VC_BZ, a grid column that is not visible
    QString Name;                 // VC_NAME, "单位001"...
};
SampleRow Sample(int i);
// The pick-list text of a book ("" when not in the list) and of a kind.
QString BookText(int book);
QString KindText(int kind);

// The ADO XML document of rows 1..count.
QString SampleXml(int count);

// The exported columns' titles in grid order, and their Excel number formats.
extern const QStringList ExportedTitles;

// The report view: a frame ("frmList") with a panel holding the grid
// (columns: a field-less "_Select" check-box column, then 账套, 日期, 类型,
// 计提净值, 计提比例, 金额, 启用, 备注 (not visible), 单位名称; FrozenCols 4)
// and a footer label named "lblFoot".
class ReportView {
public:
    explicit ReportView(int rows);
    ~ReportView();
    ReportView(const ReportView&) = delete;
    ReportView& operator=(const ReportView&) = delete;

    QWidget* Frame = nullptr;
    QLabel* Footer = nullptr;
    TDBGridEh* Grid = nullptr;
    TDataSource* Source = nullptr;
    TADODataSet* DataSet = nullptr;
};

// An action with the print and export actions' published settings.
class ReportAction : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ReportTitle MEMBER ReportTitle)
    Q_PROPERTY(bool ShowTitle MEMBER ShowTitle)
    Q_PROPERTY(bool AutoFitColsWidth MEMBER AutoFitColsWidth)
    Q_PROPERTY(QString PageFootControlName MEMBER PageFootControlName)
public:
    QString ReportTitle;
    bool ShowTitle = false;
    bool AutoFitColsWidth = false;
    QString PageFootControlName;
};

// The routines of the built report library, loaded with dlopen; nullptr
// (with a test failure) when it cannot be loaded.
TReportToExcelProc LoadReportToExcel();
TReportPrintProc LoadReportPrint();

// The text of a PDF file, pages separated by form feeds (pdftotext
// -layout); adds a test failure and answers "" when it cannot be read.
QString PdfText(const QString& file);

} // namespace lwreport::test

#endif
