/*
 * Picks the writer from the text after the file name's last dot and passes its result and error
 * text straight back.
 */
#include "WorkbookWriter.h"

#include <QDir>
#include <QFileInfo>

#include "XlsWriter.h"
#include "XlsxWriter.h"

namespace lwreport {

bool WriteWorkbook(ReportTable& table, const QString& fileName, QString& error,
                   PackingRunner* packing) {
    // "a.b.XLSX" gives "XLSX"; a name without a dot gives an empty suffix and ends at the error
    // below.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return WriteXls(table, fileName, error);
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return WriteXlsx(table, fileName, error, packing);
    error = QStringLiteral("无法导出到“%1”：只能导出为 Excel 97-2003 工作簿（.xls）"
                           "或 Excel 工作簿（.xlsx）。")
                .arg(QDir::toNativeSeparators(fileName));
    return false;
}

} // namespace lwreport
