#pragma once
// lwReportApi: the two routines of the report run-time library lwReport
// ("lwReport.dll", liblwReport.so), as the report actions call them. The
// actions find them by name at each use (GetLibProcAddress, lwLibLoader.h);
// the library exports them with C linkage under exactly these names, in the
// standard call convention on 32-bit x86 (LW_STDCALL, rtl/StdCall.h):
//
//   extern "C" LW_REPORT_EXPORT bool LW_STDCALL
//   ReportToExcel(QObject* Action, QWidget* ReportView, const wchar_t* FileName,
//                 QString* ErrorText);
//   extern "C" LW_REPORT_EXPORT bool LW_STDCALL
//   ReportPrint(QObject* Action, QWidget* ReportView, QString* ErrorText);
//
// Typedefs only; nothing here is linked. Module, platform and run-time
// libraries share one Qt and one class library, so Qt objects cross the
// border as C++ pointers (see the design of the products).
//
// Arguments, as the caller guarantees them:
// - Action: the action that runs the report (a TRepExportExcel for
//   ReportToExcel, a TRepPrintAction for ReportPrint). Never null. The library
//   reads the action's settings by name with QObject::property (published
//   properties are Q_PROPERTYs):
//     export: "DefaultFile" (QString), "SaveFileDlg" (bool),
//             "ReportTitle" (QString), "ShowTitle" (bool), "Caption" (QString);
//     print:  "ReportTitle" (QString), "ShowTitle" (bool),
//             "AutoFitColsWidth" (bool), "PagesInfo" (QVariant, invalid when
//             unassigned; a text or a list of texts printed above the table),
//             "PageFootControlName" (QString), "Caption", and the dynamic
//             property "PrintFile" (QString) a host sets for a batch print:
//             the PDF file printed into with no preview and no dialog.
//   The action stays owned by its owner; the library must not keep it past
//   the call.
// - ReportView: the windowed control whose contents are printed or exported
//   (in the ledger window, the shown list frame with its grid). Never null.
//   Not owned by the library; valid for the duration of the call only.
// - FileName (ReportToExcel only): the target workbook, a NUL-terminated wide
//   text (UTF-16 on Windows, UTF-32 elsewhere: QString::fromWCharArray reads
//   it). Never null, never empty. Its extension chooses the format; the file
//   may exist (the user confirmed replacing it).
// - ErrorText: points to an empty QString owned by the caller. Never null.
//   On failure the library assigns the reason there (any length; an empty
//   text is allowed and shows as an empty warning). The caller owns and frees
//   the text, so nothing leaks and nothing can overflow. The library leaves
//   it alone on success and must not keep the pointer.
//
// Result: true when the report was printed or written; false on failure,
// with ErrorText saying why. A cancelled print (the user closed the preview
// or the printer dialog) is not a failure: true with no text.
//
// The routines run on the user-interface thread inside the caller's event
// handling. They must not let a C++ exception escape: a library failure is a
// false answer with its text.

#include <QString>

#include "rtl/StdCall.h"

class QObject;
class QWidget;

// For the library's definitions: the routines stay visible in a library
// built with hidden visibility.
#if defined(_WIN32)
#define LW_REPORT_EXPORT __declspec(dllexport)
#else
#define LW_REPORT_EXPORT __attribute__((visibility("default")))
#endif

// The library and routine names the actions look up.
inline constexpr const char* LwReportLibrary = "lwReport.dll";
inline constexpr const char* LwReportToExcelRoutine = "ReportToExcel";
inline constexpr const char* LwReportPrintRoutine = "ReportPrint";

extern "C" {
typedef bool(LW_STDCALL* TReportToExcelProc)(QObject* Action, QWidget* ReportView,
                                             const wchar_t* FileName, QString* ErrorText);
typedef bool(LW_STDCALL* TReportPrintProc)(QObject* Action, QWidget* ReportView,
                                           QString* ErrorText);
}
