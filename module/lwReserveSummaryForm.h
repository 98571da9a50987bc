#pragma once
// TlwReserveSummaryForm: the window "按账套汇总" beside the ledger window. A
// non-modal TForm owned by the ledger window (freed with it) and a window of
// its own above it, showing a TReserveSummaryFrm (ledger/ReserveSummaryFrm.h)
// over the ledger frame it was opened from, on the page "汇总". Its tool bar
// copies the table (the frame's 复制表格), exports it (.xlsx/.xls through the
// report library, footer included) and prints it, with the same actions the
// ledger window uses, bound to the summary frame.
//
// The window follows the ledger frame: its idle step asks the summary frame
// to check its source (CheckSource), which rebuilds once, from a zero-time
// timer, after a new query, a filter or order change or a selection change.
// The page "图表" (ReserveChartView.h) shows the cumulative net reserve of
// the same rows; it is drawn when it is shown and the rows changed, and
// "保存图片…" writes it into a PNG file.
//
// Closing the window frees it.

#include <QPointer>

#include "vcl/Forms.h"

class QTabWidget;
class TAction;
class TBaseListFrame;
class TPanel;
class TRepExportExcel;
class TRepPrintAction;
class TReserveChartView;
class TReserveSummaryFrm;
class TToolBar;
class TToolButton;

class TlwReserveSummaryForm : public TForm {
    Q_OBJECT
public:
    // AOwner: the ledger window (also the window's Qt parent when it is a
    // widget); ASource: the ledger frame whose rows are summed.
    TlwReserveSummaryForm(TComponent* AOwner, TBaseListFrame* ASource);

    static constexpr const char* FormName = "lwReserveSummaryForm";

    TToolBar* ToolBar1;
    TToolButton* btnCopy;
    TToolButton* btnPrint;
    TToolButton* btnExcel;
    TPanel* PagePanel;
    QTabWidget* Pages;
    TReserveSummaryFrm* SummaryFrm;
    TReserveChartView* Chart;
    TToolButton* btnSaveChart;
    TAction* actCopyTable;
    TAction* actSaveChart;
    TRepPrintAction* actReportPrint;
    TRepExportExcel* actExportExcel;

    // Shows the summary of another ledger frame.
    void SetSource(TBaseListFrame* ASource);

    void UpdateActions() override;

    // The chart page, drawn anew from the source's rows.
    void RefreshChart();
    // Asks for a .png file (in the workbooks' save dialog) and saves the
    // chart page into it; a failure is shown in a message box.
    void SaveChartExecute(TObject* Sender);
    void SaveChartUpdate(TObject* Sender);

private:
    void SummaryRebuilt(TObject* Sender);
    void CopyTableExecute(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // The chart is behind the rows shown.
    bool FChartStale = true;
    // The folder the last picture went to.
    QString FChartDir;
};
