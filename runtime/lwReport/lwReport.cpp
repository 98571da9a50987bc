// lwReport: the report library the module finds by name at run time. Its
// C-linkage routines ReportToExcel and ReportPrint build on the workbook
// writers (WorkbookWriter.h) and are added with the grid-backed report table.
