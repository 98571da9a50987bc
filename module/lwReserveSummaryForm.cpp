#include "module/lwReserveSummaryForm.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "ledger/ReserveSummaryFrm.h"
#include "report/lwExportUtils_NEW.h"
#include "vcl/ActnList.h"
#include "vcl/Component.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/ToolBar.h"

namespace {

const QString SummaryTitle = QStringLiteral("风险金按账套汇总");

} // namespace

TlwReserveSummaryForm::TlwReserveSummaryForm(TComponent* AOwner, TBaseListFrame* ASource)
    : TForm(AOwner) {
    SetName(QString::fromLatin1(FormName));
    SetCaption(SummaryTitle);
    if (auto* owner = AOwner ? qobject_cast<QWidget*>(AOwner->AsQObject()) : nullptr) {
        setParent(owner, Qt::Window);
        setFont(owner->font());
    }
    SetWidth(ScaleBy96(800));
    SetHeight(ScaleBy96(440));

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

    OnClose = TCloseEvent(this, &TlwReserveSummaryForm::FormClose);
    SetSource(ASource);
}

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

void TlwReserveSummaryForm::FormClose(TObject*, TCloseAction& Action) {
    Action = caFree;
}
