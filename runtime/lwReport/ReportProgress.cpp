#include "ReportProgress.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "rtl/PooledTask.h"
#include "rtl/WorkPool.h"

namespace lwreport {

ReportProgress::ReportProgress(QWidget* view, const QString& caption, const QString& doing,
                               const QString& cancelled)
    : TWorkProgress(view, caption, doing), FCancelledText(cancelled) {}

void ReportProgress::Step(qint64 done) {
    if (!TWorkProgress::Step(done))
        throw EReportCancelled(FCancelledText);
}

bool ReportProgress::RunPacking(const std::function<void()>& pack) {
    // The worker signals its end, then wakes the event loop with an empty
    // call queued to the application.
    TPooledTask task(WorkPool(), pack, [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    });
    if (!Running() || OnTerminal() || !QCoreApplication::instance()) {
        task.Wait();
        return Cancelled();
    }
    if (!Shown()) {
        // Shown only once the work as a whole has taken the delay, as rows are.
        if (task.WaitFor(static_cast<int>(std::min<qint64>(RemainingDelay(), 1 << 30))))
            return Cancelled();
        ShowAllDone();
    }
    BeginBusy(QStringLiteral("正在写入文件…"));
    // Input reaches only the application-modal dialog; the window stays held.
    while (!task.WaitFor(0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EndBusy();
    return Cancelled();
}

} // namespace lwreport
