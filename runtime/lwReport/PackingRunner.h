#pragma once
// PackingRunner: who runs the last step of a workbook's writing, the packing
// of the finished sheets into the file (libxlsxwriter's workbook_close), which
// cannot be stopped once it has begun. The export's progress (ReportProgress.h)
// runs it on a worker thread and keeps its dialog live meanwhile, so a 取消
// there is answered at once and the packed file is thrown away afterwards.
//
// Without a runner the writer packs on its own thread.

#include <functional>

namespace lwreport {

class PackingRunner {
public:
    virtual ~PackingRunner() = default;
    // Runs pack to its end, on another thread than the caller's; returns once
    // it has ended. True when the user cancelled meanwhile: the writer then
    // discards what pack wrote. pack touches no widget.
    virtual bool RunPacking(const std::function<void()>& pack) = 0;
};

} // namespace lwreport
