/*
 * Builds a window with a summary table on one page and a chart of the same source list on the
 * other, plus tool buttons to copy, print, export and save the chart as a picture. SetSource hands
 * the source to the summary frame, which each UpdateActions pass then asks to check it. When that
 * frame reports a rebuild, the chart is only marked stale; it is drawn again at once if its page
 * is in front, otherwise when the user turns to it.
 */
#include "module/lwReserveSummaryForm.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "grid/DBGridEh.h"
#include "ledger/ReserveSeries.h"
#include "ledger/ReserveSummaryFrm.h"
#include "lwlib/lwMsgBox.h"
#include "module/ReserveChartView.h"
#include "report/lwExportUtils_NEW.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Component.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/ToolBar.h"

namespace {

// Serves as window caption, report title of print and export, and default name of both saved
// files.
const QString SummaryTitle = QStringLiteral("风险金按账套汇总");

// Puts `window` over its owner's window, a step down and right of the
// owner's top-left corner, and within the owner's screen, its frame
// (assumed as thick as the owner's) included, shrunk where the screen is
// smaller: its title bar stays where a person can take it.
void PlaceOver(QWidget* window, const QWidget* owner) {
    const QWidget* top = owner->window();
    const QRect frame = top->frameGeometry();
    // What the title bar and borders add to the inner size. QWidget::move places the frame's
    // corner while resize sets the inside, so the margins are added for fitting and taken off
    // again before resizing.
    const QSize margins = frame.size() - top->geometry().size();
    QSize size = window->size() + margins;
    QPoint at = frame.topLeft() + QPoint(ScaleBy96(32), ScaleBy96(32));
    if (const QScreen* screen = top->screen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        window->resize(size - margins);
        // QRect::right() is the last pixel inside, hence the + 1. With an area from 0 to 1919 and
        // a framed width of 820, the limit is 1100, so a wanted 1532 becomes 1100. The outer max
        // lets the left edge win.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    }
    window->move(at);
}

} // namespace

// Without an owner, or with one that is no widget, the window gets no parent, no font and no
// placement. The source is set last, when pages, chart and actions all exist.
TlwReserveSummaryForm::TlwReserveSummaryForm(TComponent* AOwner, TBaseListFrame* ASource)
    : TForm(AOwner) {
    SetName(QString::fromLatin1(FormName));
    SetCaption(SummaryTitle);
    if (auto* owner = AOwner ? qobject_cast<QWidget*>(AOwner->AsQObject()) : nullptr) {
        // Qt::Window keeps this a separate window although it has a parent. Such a window does not
        // inherit its parent's font by default, so the font is copied.
        setParent(owner, Qt::Window);
        setFont(owner->font());
    }
    SetWidth(ScaleBy96(800));
    SetHeight(ScaleBy96(440));
    // Must follow the sizing above, because PlaceOver reads the window's size to keep it on the
    // screen.
    if (auto* owner = AOwner ? qobject_cast<QWidget*>(AOwner->AsQObject()) : nullptr)
        PlaceOver(this, owner);

    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName(QStringLiteral("ToolBar1"));
    ToolBar1->SetParent(this);
    ToolBar1->SetAlign(alTop);
    ToolBar1->SetHeight(ScaleBy96(37));
    ToolBar1->SetButtonHeight(ScaleBy96(35));
    ToolBar1->SetFlat(true);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetEdgeBorders(ebBottom);
    auto* images = new TImageList(this);
    images->SetName(QStringLiteral("ImageList"));
    images->SetWidth(16);
    images->SetHeight(16);
    AddStandardToolImages(images);
    ToolBar1->SetImages(images);

    auto button = [this](const char* name) {
        auto* b = new TToolButton(this);
        b->SetName(QString::fromLatin1(name));
        b->SetAutoSize(true);
        b->SetParent(ToolBar1);
        return b;
    };
    btnCopy = button("btnCopy");
    btnPrint = button("btnPrint");
    btnExcel = button("btnExcel");
    btnSaveChart = button("btnSaveChart");

    // The pages fill what the tool bar leaves.
    PagePanel = new TPanel(this);
    PagePanel->SetName(QStringLiteral("PagePanel"));
    PagePanel->SetParent(this);
    PagePanel->SetAlign(alClient);
    PagePanel->SetBevelOuter(bvNone);
    auto* layout = new QVBoxLayout(PagePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(PagePanel);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);
    auto* tablePage = new QWidget(Pages);
    Pages->addTab(tablePage, QStringLiteral("汇总"));
    SummaryFrm = Create<TReserveSummaryFrm>(this);
    SummaryFrm->SetName(QStringLiteral("SummaryFrm"));
    SummaryFrm->SetParent(tablePage);
    SummaryFrm->SetAlign(alClient);
    // SummaryRebuilt uses Pages and Chart, and Chart is made only further down, so nothing may set
    // off a rebuild before then.
    SummaryFrm->OnRebuilt = TNotifyEvent(this, &TlwReserveSummaryForm::SummaryRebuilt);
    auto* chartPage = new QWidget(Pages);
    auto* chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    // The page is the chart's direct parent, and the code below tells whether the chart is in
    // front by comparing the current page with Chart->parentWidget(). An extra container between
    // them would break that test.
    Chart = new TReserveChartView(chartPage);
    chartLayout->addWidget(Chart);
    Pages->addTab(chartPage, QStringLiteral("图表"));
    // Connected after both pages are added: QTabWidget already emits currentChanged for the first
    // page, when Chart does not exist yet.
    connect(Pages, &QTabWidget::currentChanged, this,
            [this] { RunGuarded([this] { RefreshChart(); }); });

    actCopyTable = new TAction(this);
    actCopyTable->SetName(QStringLiteral("actCopyTable"));
    actCopyTable->SetCaption(QStringLiteral("复制表格"));
    actCopyTable->SetHint(QStringLiteral("复制表格|复制汇总表到剪贴板"));
    actCopyTable->SetImageIndex(21);
    actCopyTable->OnExecute = TNotifyEvent(this, &TlwReserveSummaryForm::CopyTableExecute);
    btnCopy->SetAction(actCopyTable);

    actReportPrint = new TRepPrintAction(this);
    actReportPrint->SetName(QStringLiteral("actReportPrint"));
    actReportPrint->SetCaption(QStringLiteral("打印"));
    actReportPrint->SetHint(QStringLiteral("打印|打印预览"));
    actReportPrint->SetImageIndex(0);
    actReportPrint->SetShowTitle(true);
    actReportPrint->SetReportTitle(SummaryTitle);
    // Print and export both take the summary frame, so they output the table even while the chart
    // page is in front.
    actReportPrint->SetReportView(SummaryFrm);
    btnPrint->SetAction(actReportPrint);

    actExportExcel = new TRepExportExcel(this);
    actExportExcel->SetName(QStringLiteral("actExportExcel"));
    actExportExcel->SetCaption(QStringLiteral("导出"));
    actExportExcel->SetHint(QStringLiteral("导出|导出到Excel文件"));
    actExportExcel->SetImageIndex(22);
    actExportExcel->SetSaveFileDlg(true);
    actExportExcel->SetShowTitle(true);
    actExportExcel->SetReportTitle(SummaryTitle);
    actExportExcel->SetDefaultFile(SummaryTitle);
    actExportExcel->SetReportView(SummaryFrm);
    btnExcel->SetAction(actExportExcel);

    actSaveChart = new TAction(this);
    actSaveChart->SetName(QStringLiteral("actSaveChart"));
    actSaveChart->SetCaption(QStringLiteral("保存图片…"));
    actSaveChart->SetHint(QStringLiteral("保存图片|把图表保存为 PNG 图片"));
    actSaveChart->SetImageIndex(22);
    actSaveChart->OnExecute = TNotifyEvent(this, &TlwReserveSummaryForm::SaveChartExecute);
    actSaveChart->OnUpdate = TNotifyEvent(this, &TlwReserveSummaryForm::SaveChartUpdate);
    btnSaveChart->SetAction(actSaveChart);

    OnClose = TCloseEvent(this, &TlwReserveSummaryForm::FormClose);
    SetSource(ASource);
}

// The window keeps no source of its own; RefreshChart asks the summary frame for the current one.
void TlwReserveSummaryForm::SetSource(TBaseListFrame* ASource) {
    SummaryFrm->SetSource(ASource);
}

void TlwReserveSummaryForm::UpdateActions() {
    TForm::UpdateActions();
    SummaryFrm->CheckSource();
}

void TlwReserveSummaryForm::CopyTableExecute(TObject*) {
    SummaryFrm->CopyTableClick(nullptr);
}

// Closing destroys the window instead of hiding it, so no pointer to it may be used afterwards.
void TlwReserveSummaryForm::FormClose(TObject*, TCloseAction& Action) {
    Action = caFree;
}

void TlwReserveSummaryForm::SummaryRebuilt(TObject*) {
    // Set before the call below, since RefreshChart returns at once when the chart is not stale.
    FChartStale = true;
    if (Pages->currentWidget() == Chart->parentWidget())
        RefreshChart();
}

void TlwReserveSummaryForm::RefreshChart() {
    // Several rebuilds behind the table page thus cost one chart build, on the next change to the
    // chart page.
    if (!FChartStale || Pages->currentWidget() != Chart->parentWidget())
        return;
    FChartStale = false;
    // Without a source the series stays empty and is still handed over, replacing what the chart
    // held before.
    TReserveSeries series;
    if (TBaseListFrame* source = SummaryFrm->Source())
        series.BuildFromFrame(*source);
    TColumnEh* books = SummaryFrm->ColumnByField(QStringLiteral("l_ztbh"), false);
    Chart->SetSeries(series, [books](bool hasBook, std::int64_t book) {
        if (!hasBook)
            return QStringLiteral("(无账套)");
        // The key's position in KeyList picks the name in PickList. With keys 101, 205 and names
        // A, B, book 205 is found at 1 and gives B; book 300 gives -1 and is labelled 300. A name
        // list shorter than the key list also falls back to the number.
        const QString key = QString::number(book);
        const int at = books->KeyList()->IndexOf(key);
        return at >= 0 && at < books->PickList()->Count() ? books->PickList()->Strings(at) : key;
    });
}

void TlwReserveSummaryForm::SaveChartUpdate(TObject*) {
    // The page test matters as well as the data: behind the table page the chart may be stale, and
    // the picture would show old figures.
    actSaveChart->SetEnabled(Pages->currentWidget() == Chart->parentWidget() &&
                             !Chart->ShowsNoData());
}

void TlwReserveSummaryForm::SaveChartExecute(TObject*) {
    // The save dialog of the workbooks: the same kind of dialog, asking
    // before it replaces a file, starting in the folder last used.
    const std::unique_ptr<TSaveDialog, TFreeComponent> dialog(new TSaveDialog(this));
    dialog->SetFilter(QStringLiteral("PNG 图片 (*.png)|*.png"));
    dialog->SetDefaultExt(QStringLiteral("png"));
    dialog->SetTitle(QStringLiteral("保存图片"));
    dialog->SetOptions(dialog->Options() | ofOverwritePrompt);
    dialog->SetFileName(SummaryTitle + QStringLiteral(".png"));
    // Falls back from the last folder to the documents folder, then to the home folder; isDir also
    // rejects a folder removed since.
    QString start = FChartDir;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    dialog->SetInitialDir(start);
    if (!dialog->Execute())
        return;
    const QString file = dialog->FileName();
    // Remembered before saving, so the next dialog starts here even if writing fails; a cancelled
    // dialog leaves the folder unchanged.
    FChartDir = QFileInfo(file).absolutePath();
    QString error;
    if (!Chart->SaveImage(file, error))
        lwMsgBox(error, QStringLiteral("保存图片"), 16);
}
