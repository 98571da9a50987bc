// lwReport: the report library the module finds by name at run time. Its two
// C-linkage routines (signatures in lwfalib/lwReportApi.h) export and print
// the grid that a report view shows (GridReportTable.h):
//
//   ReportToExcel  writes the grid as an Excel workbook, the kind chosen by
//                  the file's extension (WorkbookWriter.h), with the hourglass
//                  cursor showing while it writes;
//   ReportPrint    shows the print preview of the grid (ReportPreview.h),
//                  from which the user prints to any printer or a PDF file;
//                  or, when the action carries "PrintFile", prints straight
//                  into that PDF file with no preview and no dialog.
//
// Both hold the report view's window while they run (TModalWork: its
// messages wait, it does not close) and show the progress of a long export or
// rendering with a 取消 (ReportProgress.h), also while a finished .xlsx is
// packed (on a worker thread); a cancelled run answers false
// with "导出已取消。" or "打印已取消。" and leaves no file.
//
// The action's settings are read by name (QObject::property):
//   "ReportTitle", "ShowTitle": the title above the column titles, when
//       ShowTitle is true and the title not empty (the workbook's sheets are
//       named after it too);
//   "AutoFitColsWidth" (print): fit the columns to the page width;
//   "PageFootControlName" (print): the name of a control in the report view's
//       window whose caption or text is printed in every page's footer;
//       nothing when empty or not found;
//   "PagesInfo" (print): a text, or a list of texts, printed under the title
//       of every page, one line each (what the rows were chosen by); the
//       print time goes at the right of the last;
//   "PrintFile" (print; a dynamic property a host sets for batch use): the
//       PDF file to print into, written whole or not at all (A4, landscape
//       when the table is wider than a portrait page).
// A missing property reads as empty or false.
//
// Nothing escapes the routines: every failure, a C++ exception included, is
// a false answer with its text in ErrorText.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <new>
#include <type_traits>

#include "GridReportTable.h"
#include "ReportPrinter.h"
#include "ReportProgress.h"
#include "WorkbookWriter.h"
#include "lwfalib/lwReportApi.h"
#include "vcl/ModalWork.h"
#include "vcl/Screen.h"

namespace {

using namespace lwreport;

QString TextProperty(const QObject* object, const char* name) {
    if (!object)
        return {};
    const QVariant value = object->property(name);
    return value.isValid() ? value.toString() : QString();
}

bool BoolProperty(const QObject* object, const char* name) {
    return object && object->property(name).toBool();
}

// The report title, when the action asks for it to be shown.
QString ShownTitle(const QObject* action) {
    return BoolProperty(action, "ShowTitle") ? TextProperty(action, "ReportTitle") : QString();
}

// The lines of "PagesInfo": its text, or the texts of its list (empty ones
// left out).
QStringList HeaderLines(const QObject* action) {
    if (!action)
        return {};
    const QVariant info = action->property("PagesInfo");
    QStringList lines;
    if (info.typeId() == QMetaType::QVariantList || info.typeId() == QMetaType::QStringList) {
        for (const QVariant& item : info.toList())
            if (const QString line = item.toString(); !line.isEmpty())
                lines << line;
    } else if (info.isValid() && !info.isNull()) {
        if (const QString line = info.toString(); !line.isEmpty())
            lines << line;
    }
    return lines;
}

// The caption (or text) of the control that PageFootControlName names in the
// view's window.
QString FooterText(const QObject* action, QWidget* view) {
    const QString name = TextProperty(action, "PageFootControlName");
    if (name.isEmpty() || !view)
        return {};
    QWidget* window = view->window();
    QObject* control = window->objectName() == name
                           ? window
                           : window->findChild<QObject*>(name, Qt::FindChildrenRecursively);
    if (!control)
        return {};
    for (const char* property : {"Caption", "text", "Text"}) {
        const QVariant value = control->property(property);
        if (value.isValid())
            return value.toString();
    }
    return {};
}

// Runs a routine's work; any exception becomes a false answer with its text.
template <typename Work> bool Guarded(QString* errorText, Work&& work) {
    QString error;
    bool ok = false;
    try {
        ok = work(error);
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("内存不足，无法输出报表。");
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("输出报表时发生了未知的错误。");
    }
    if (!ok && errorText) {
        try {
            *errorText = error;
        } catch (...) {
        }
    }
    return ok;
}

} // namespace

extern "C" LW_REPORT_EXPORT bool LW_STDCALL ReportToExcel(QObject* Action, QWidget* ReportView,
                                                          const wchar_t* FileName,
                                                          QString* ErrorText) {
    return Guarded(ErrorText, [&](QString& error) {
        const QString fileName = FileName ? QString::fromWCharArray(FileName) : QString();
        if (fileName.isEmpty()) {
            error = QStringLiteral("没有指定导出的文件名。");
            return false;
        }
        std::unique_ptr<GridReportTable> table = GridReportTable::FromView(ReportView, error);
        if (!table)
            return false;
        table->SetTitle(ShownTitle(Action));
        TModalWork hold(ReportView);
        TScreenCursor busy(crHourGlass);
        ReportProgress progress(ReportView, QStringLiteral("导出Excel"), QStringLiteral("正在导出"),
                                QStringLiteral("导出已取消。"));
        table->SetProgress(&progress);
        progress.Start(table->RowCount() - table->FooterRows());
        const bool written = WriteWorkbook(*table, fileName, error, &progress);
        if (!written && progress.Cancelled())
            error = QStringLiteral("导出已取消。");
        return written;
    });
}

extern "C" LW_REPORT_EXPORT bool LW_STDCALL ReportPrint(QObject* Action, QWidget* ReportView,
                                                        QString* ErrorText) {
    return Guarded(ErrorText, [&](QString& error) {
        std::unique_ptr<GridReportTable> table = GridReportTable::FromView(ReportView, error);
        if (!table)
            return false;
        const QString title = ShownTitle(Action);
        table->SetTitle(title);
        PrintLayout layout;
        layout.FitToPageWidth = BoolProperty(Action, "AutoFitColsWidth");
        layout.FooterText = FooterText(Action, ReportView);
        layout.HeaderLines = HeaderLines(Action);
        layout.PrintTime = QDateTime::currentDateTime();
        // The table's pixel widths are at 96 dots per inch.
        layout.ScreenDpi = 96;
        const QString windowTitle = title.isEmpty() ? QStringLiteral("打印预览")
                                                    : QStringLiteral("打印预览 - %1").arg(title);
        TModalWork hold(ReportView);
        ReportProgress progress(ReportView, QStringLiteral("打印"),
                                QStringLiteral("正在生成打印页"), QStringLiteral("打印已取消。"));
        table->SetProgress(&progress);
        const QString printFile = TextProperty(Action, "PrintFile");
        if (!printFile.isEmpty()) {
            TScreenCursor busy(crHourGlass);
            return PrintReportToPdf(*table, layout, printFile, nullptr, error, &progress);
        }
        return PreviewReport(*table, layout, ReportView, windowTitle, error, &progress);
    });
}

// The routines are what the callers' typedefs say.
static_assert(std::is_same_v<decltype(&ReportToExcel), TReportToExcelProc>);
static_assert(std::is_same_v<decltype(&ReportPrint), TReportPrintProc>);
