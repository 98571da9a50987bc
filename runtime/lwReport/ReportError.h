#pragma once
// EReportError: a report that cannot be made or cannot go on (no data to
// report, the data changed while it was read, a printer failing); its message
// is the text the report library answers with.

#include "rtl/SysUtils.h"

namespace lwreport {

LW_DECLARE_EXCEPTION(EReportError, Exception)

} // namespace lwreport
