#include "ReportTable.h"

namespace lwreport {

ReportTable::~ReportTable() = default;

} // namespace lwreport
