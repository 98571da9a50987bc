#pragma once
// ReportProgress: the progress of a long export or print, and its 取消: the
// platform's work progress (vcl/WorkProgress.h: shown after about a second,
// "正在导出：12,345 / 100,000 行" over a bar, application-modal, 取消), for the
// report's writers and printer. 取消 makes the next Step throw
// EReportCancelled ("导出已取消。", "打印已取消。"), which the writers and the
// printer take as a failure: they leave no file and any old one as it was.
//
// The packing of a finished .xlsx workbook (PackingRunner.h), which cannot be
// stopped, runs on a worker thread of Qt's global pool while the dialog reads
// "正在写入文件…" over a busy bar and stays live; 取消 there reads "正在取消…",
// and the dialog goes when the packing ends (the writer discards the file).
// The worker touches no widget: it only wakes the event loop.

#include <QString>

#include "PackingRunner.h"
#include "ReportError.h"
#include "vcl/WorkProgress.h"

class QWidget;

namespace lwreport {

LW_DECLARE_EXCEPTION(EReportCancelled, EReportError)

class ReportProgress : public TWorkProgress, public PackingRunner {
public:
    // `view`: the report view, over whose window the dialog stands;
    // `caption`: the dialog's title; `doing`: what the line says it does
    // ("正在导出"); `cancelled`: the text of a cancelled run.
    ReportProgress(QWidget* view, const QString& caption, const QString& doing,
                   const QString& cancelled);

    // `done` rows are done. EReportCancelled after 取消.
    void Step(qint64 done);

    // Runs pack on a worker thread, showing the packing phase (PackingRunner).
    bool RunPacking(const std::function<void()>& pack) override;

private:
    QString FCancelledText;
};

} // namespace lwreport
