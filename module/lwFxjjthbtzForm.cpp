#include "lwFxjjthbtzForm.h"

#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <algorithm>

#include "GridLayoutSettings.h"
#include "common/lwPubUtils.h"
#include "data/DB.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "lwfalib/lwComboBook.h"
#include "lwfalib/lwModuleInfo.h"
#include "lwfalib/lwXMLOperator.h"
#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "lwlib/lwIni.h"
#include "lwlib/lwUtils.h"
#include "report/lwExportUtils_NEW.h"
#include "rtl/StrUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/ToolBar.h"
#include "vcl/TreeView.h"

namespace {

const QString SongTi = QStringLiteral("宋体");

// The window's font is 宋体. Where it is not installed, the name stands for
// an installed font with the Chinese characters, so the texts still render.
void SubstituteSongTi() {
    // A substitution that already exists is kept, so a further window adds no second one and a
    // choice made elsewhere in the program stands.
    if (QFontDatabase::hasFamily(SongTi) || !QFont::substitutes(SongTi).isEmpty())
        return;
    const QStringList candidates = {
        QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"),
        QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Droid Sans Fallback"),
    };
    // The first installed family wins, so the order of the list is the order of preference. With
    // none installed no substitution is made, and Qt picks a font by its own rules.
    for (const QString& family : candidates)
        if (QFontDatabase::hasFamily(family)) {
            QFont::insertSubstitution(SongTi, family);
            return;
        }
}

// 宋体 of height -12: 12 pixels at 96 dots per inch.
QFont WindowFont() {
    // The substitution has to stand before the font is first resolved, or the missing family would
    // be matched without it.
    SubstituteSongTi();
    QFont font(SongTi);
    font.setPixelSize(ScaleBy96(12));
    return font;
}

// The owner given here frees the component; where it is shown is decided separately by SetParent.
// The window owns the parts made through this helper, including those that sit inside a panel.
template <typename T> T* Make(TComponent* owner, const char* name) {
    T* component = new T(owner);
    component->SetName(QString::fromLatin1(name));
    return component;
}

// Takes the position in units of 96 dots per inch and scales it here, so callers pass unscaled
// numbers. Passing a value that went through ScaleBy96 already would scale it twice.
TLabel* MakeLabel(TComponent* owner, QWidget* parent, const char* name, const QString& caption,
                  int left, int top) {
    TLabel* label = Make<TLabel>(owner, name);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetLeft(ScaleBy96(left));
    label->SetTop(ScaleBy96(top));
    return label;
}

// As with the labels, the bounds are unscaled and are converted here, while the tab order is taken
// as it is.
void Place(TControl* control, QWidget* parent, int left, int top, int width, int height,
           int tabOrder) {
    control->SetParent(parent);
    control->SetBounds(ScaleBy96(left), ScaleBy96(top), ScaleBy96(width), ScaleBy96(height));
    control->SetTabOrder(tabOrder);
}

} // namespace

TlwFxjjthbtzForm::TlwFxjjthbtzForm(TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("lwFxjjthbtzForm"));
    SetCaption(QStringLiteral("lwFxjjthbtzForm"));
    SetColor(clBtnFace);
    SetFont(WindowFont());
    SetLeft(456);
    SetTop(204);
    SetWidth(ScaleBy96(870));
    SetHeight(ScaleBy96(500));

    CreateToolBar();
    CreateFilterBar();
    CreateNavigation();
    KeepFilterBarInReach();

    ImageList = Make<TImageList>(this, "ImageList");
    ImageList->SetWidth(16);
    ImageList->SetHeight(16);
    AddStandardToolImages(ImageList);
    ilTreeView = Make<TImageList>(this, "ilTreeView");
    ilTreeView->SetWidth(20);
    ilTreeView->SetHeight(20);
    AddStandardTreeImages(ilTreeView);

    CreateMenu();

    // References to components made later, as the form description
    // resolves them once everything exists.
    ToolBar1->SetImages(ImageList);
    tvYwlb->SetImages(ilTreeView);

    RegisterInterface(IID_IModuleForm, static_cast<IModuleForm*>(this));
    RegisterMessageHandler(WM_MODULECOMMAND,
                           TMessageHandler(this, &TlwFxjjthbtzForm::WMModuleCommand));

    OnCreate = TNotifyEvent(this, &TlwFxjjthbtzForm::FormCreate);
    OnDestroy = TNotifyEvent(this, &TlwFxjjthbtzForm::FormDestroy);
    OnShow = TNotifyEvent(this, &TlwFxjjthbtzForm::FormShow);
}

void TlwFxjjthbtzForm::CreateToolBar() {
    ToolBar1 = Make<TToolBar>(this, "ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetAlign(alTop);
    ToolBar1->SetHeight(ScaleBy96(37));
    ToolBar1->SetButtonHeight(ScaleBy96(35));
    ToolBar1->SetButtonWidth(ScaleBy96(31));
    ToolBar1->SetFlat(true);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetEdgeBorders(ebBottom);
    ToolBar1->SetTabOrder(0);

    // The button joins the bar after its caption, image and visibility are set. These values hold
    // until an action is bound to the button: print and export get theirs in FormCreate, the
    // others when a frame is shown.
    auto button = [this](const char* name, const QString& caption, int image, bool visible) {
        TToolButton* b = Make<TToolButton>(this, name);
        b->SetAutoSize(true);
        b->SetCaption(caption);
        b->SetImageIndex(image);
        b->SetVisible(visible);
        b->SetParent(ToolBar1);
        return b;
    };
    auto separator = [this](const char* name, bool visible) {
        TToolButton* b = Make<TToolButton>(this, name);
        b->SetStyle(tbsSeparator);
        b->SetWidth(ScaleBy96(8));
        b->SetVisible(visible);
        b->SetParent(ToolBar1);
        return b;
    };
    // Open, add, edit and delete follow the hosted frame's actions; this
    // window keeps them hidden, so a user sees refresh, print, export and
    // close.
    BtnOpen = button("BtnOpen", QStringLiteral("查看"), 19, false);
    ToolButton3 = separator("ToolButton3", false);
    btnAdd = button("btnAdd", QStringLiteral("新建"), 2, false);
    btnEdit = button("btnEdit", QStringLiteral("编辑"), 3, false);
    btnDel = button("btnDel", QStringLiteral("删除"), 4, false);
    ToolButton1 = separator("ToolButton1", false);
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"), 11, true);
    ToolButton5 = separator("ToolButton5", true);
    btnPrint = button("btnPrint", QStringLiteral("打印"), 0, true);
    btnExcel = button("btnExcel", QStringLiteral("导出"), 22, true);
    ToolButton8 = separator("ToolButton8", true);
    btnClose = button("btnClose", QStringLiteral("关闭"), 12, true);
}

void TlwFxjjthbtzForm::CreateFilterBar() {
    Panel2 = Make<TPanel>(this, "Panel2");
    Panel2->SetParent(this);
    // The top equals the height of the tool bar, 37, which places this panel second among the
    // controls aligned to the top.
    Panel2->SetTop(ScaleBy96(37));
    Panel2->SetHeight(ScaleBy96(37));
    Panel2->SetAlign(alTop);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetTabOrder(2);

    Label2 = MakeLabel(this, Panel2, "Label2", QStringLiteral("选择账套"), 8, 12);

    cb_ztbh = Make<TlwComboBook>(this, "cb_ztbh");
    Place(cb_ztbh, Panel2, 64, 8, 201, 20, 0);
    cb_ztbh->SetShowEditButton(true);
    cb_ztbh->SetItemHeight(ScaleBy96(16));
    cb_ztbh->SetEntryID(0);
    // Several account sets may be chosen at once; BuildParam passes the whole selection on as one
    // text.
    cb_ztbh->SetMultiSelect(true);
    cb_ztbh->OnChange = TNotifyEvent(this, &TlwFxjjthbtzForm::cb_ztbhChange);

    Label3 = MakeLabel(this, Panel2, "Label3", QStringLiteral("选择日期"), 285, 12);

    // Both date fields share these settings and the change handler. The first spans 341 to 441 and
    // the second 461 to 561, which leaves the gap for the label at 445.
    auto picker = [this](const char* name, int left, int tabOrder) {
        TlwfDateTimePicker* p = Make<TlwfDateTimePicker>(this, name);
        Place(p, Panel2, left, 8, 100, 20, tabOrder);
        p->SetCalAlignment(dtaLeft);
        p->SetDateFormat(dfShort);
        p->SetDateMode(dmComboBox);
        p->SetKind(dtkDate);
        p->SetParseInput(false);
        p->OnChange = TNotifyEvent(this, &TlwFxjjthbtzForm::ParamEdtChange);
        return p;
    };
    begindate = picker("begindate", 341, 1);
    Label4 = MakeLabel(this, Panel2, "Label4", QStringLiteral("～"), 445, 12);
    enddate = picker("enddate", 461, 2);

    lblLX = MakeLabel(this, Panel2, "lblLX", QStringLiteral("类型"), 584, 12);

    cbbLX = Make<TlwComboBoxValue>(this, "cbbLX");
    Place(cbbLX, Panel2, 616, 8, 100, 20, 3);
    cbbLX->SetStyle(csDropDownList);
    cbbLX->SetDropDownCount(16);
    cbbLX->SetItemHeight(ScaleBy96(12));
    // The second argument is the value that BuildParam sends as l_tzlb, so the captions can change
    // freely while the values must keep matching what the query expects.
    cbbLX->AddItemValue(QStringLiteral("全部"), QStringLiteral("0"));
    cbbLX->AddItemValue(QStringLiteral("计提"), QStringLiteral("1"));
    cbbLX->AddItemValue(QStringLiteral("回补"), QStringLiteral("2"));
    // Selected before the handler is attached, so choosing the initial item raises no change event
    // here.
    cbbLX->SetItemIndex(0);
    cbbLX->OnChange = TNotifyEvent(this, &TlwFxjjthbtzForm::ParamEdtChange);
}

void TlwFxjjthbtzForm::CreateNavigation() {
    // The navigation panel stays hidden: the window has one list, which the
    // tree's build selects by itself.
    Panel1 = Make<TPanel>(this, "Panel1");
    // Hidden before it gets its parent, so it does not appear for a moment. The tree inside works
    // without being visible, since its selection is made in code.
    Panel1->SetVisible(false);
    Panel1->SetParent(this);
    Panel1->SetTop(ScaleBy96(74));
    Panel1->SetWidth(ScaleBy96(169));
    Panel1->SetAlign(alLeft);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QStringLiteral("导航栏"));
    Panel1->SetTabOrder(1);

    Panel3 = Make<TPanel>(this, "Panel3");
    Panel3->SetParent(Panel1);
    Panel3->SetHeight(ScaleBy96(35));
    Panel3->SetAlign(alTop);
    Panel3->SetBevelOuter(bvNone);

    Label1 = MakeLabel(this, Panel3, "Label1", QStringLiteral("【风险金计提回补台列表】"), 8, 16);

    tvYwlb = Make<TTreeView>(this, "tvYwlb");
    tvYwlb->SetParent(Panel1);
    tvYwlb->SetAlign(alClient);
    tvYwlb->SetIndent(ScaleBy96(23));
    tvYwlb->SetReadOnly(true);
    tvYwlb->SetShowRoot(false);
    tvYwlb->OnChange = TTVChangedEvent(this, &TlwFxjjthbtzForm::tvYwlbChange);
    tvYwlb->OnChanging = TTVChangingEvent(this, &TlwFxjjthbtzForm::tvYwlbChanging);
    tvYwlb->OnCollapsing = TTVCollapsingEvent(this, &TlwFxjjthbtzForm::tvYwlbCollapsing);
    // Has to be set before the first node is made: AddYwlbNode and GetCategoryNode cast new nodes
    // to TYwlbNode without a check.
    tvYwlb->OnCreateNodeClass =
        TTVCreateNodeClassEvent(this, &TlwFxjjthbtzForm::tvYwlbCreateNodeClass);
}

void TlwFxjjthbtzForm::CreateMenu() {
    // Attached to no control: nothing in the window opens it or changes its
    // items; FormDestroy stores the check state of N_SingleSelect.
    PopupMenu1 = Make<TPopupMenu>(this, "PopupMenu1");
    N_SingleSelect = Make<TMenuItem>(this, "N_SingleSelect");
    N_SingleSelect->SetCaption(QStringLiteral("单选"));
    N_SingleSelect->SetGroupIndex(1);
    N_SingleSelect->SetAutoCheck(true);
    PopupMenu1->Items()->Add(N_SingleSelect);
    N_MultiSelect = Make<TMenuItem>(this, "N_MultiSelect");
    N_MultiSelect->SetCaption(QStringLiteral("多选"));
    N_MultiSelect->SetGroupIndex(1);
    N_MultiSelect->SetAutoCheck(true);
    N_MultiSelect->SetHint(QStringLiteral("多选模式，支持评量删除、撤销、复核"));
    PopupMenu1->Items()->Add(N_MultiSelect);
    N_SingleSelect->SetChecked(true);
}

// An unknown identifier stores null behind obj and answers LW_E_NOINTERFACE. A null obj is allowed
// and turns the call into a mere test for support.
std::int32_t LW_STDCALL TlwFxjjthbtzForm::QueryInterface(const QUuid& iid, void** obj) {
    void* found = TComponent::QueryInterface(iid);
    if (obj)
        *obj = found;
    return found ? LW_S_OK : LW_E_NOINTERFACE;
}

void TlwFxjjthbtzForm::FormCreate(TObject*) {
    // The print and export actions live as components of the window, in no
    // action list; the tool buttons show and run them.
    FPrintAction = new TRepPrintAction(this);
    FPrintAction->SetName(QStringLiteral("actReportPrint"));
    FPrintAction->SetCaption(QStringLiteral("打印"));
    FPrintAction->SetHint(QStringLiteral("打印|打印预览"));
    FPrintAction->SetImageIndex(0);
    FPrintAction->SetShowTitle(true);
    btnPrint->SetAction(FPrintAction);

    FExportAction = new TRepExportExcel(this);
    FExportAction->SetName(QStringLiteral("actExportExcel"));
    FExportAction->SetCaption(QStringLiteral("导出"));
    FExportAction->SetHint(QStringLiteral("导出|导出到Excel文件"));
    FExportAction->SetImageIndex(22);
    FExportAction->SetSaveFileDlg(true);
    FExportAction->SetShowTitle(true);
    btnExcel->SetAction(FExportAction);

    // Both pickers start on the accounting date. No frame exists yet, so the
    // pickers' change events query nothing.
    begindate->SetDateTime(GetAccountDate());
    enddate->SetDateTime(begindate->GetDate());

    // The account sets chosen when a window was last closed, from the
    // module's section beside "SelectOption" (the host names the section
    // only where the choice is to be remembered). The picker keeps those the
    // user may still see; no frame exists yet, so nothing is queried.
    QString first;
    QString section;
    if (GetFormModuleInfo(Handle(), first, section)) {
        QString stored;
        try {
            ReadIniValue(IniFilename(), section, QStringLiteral("SelectedBooks"), stored);
        } catch (const Exception&) {
            stored.clear(); // a settings file that cannot be read remembers nothing
        }
        if (!stored.isEmpty())
            cb_ztbh->SelectBooks(stored);
        // The grid's column widths and sort, which the list's frame takes
        // when it is made, and the folder of the last export.
        QString exportDir;
        try {
            ReadIniValue(IniFilename(), section, QStringLiteral("ColumnWidths"), FStoredWidths);
            ReadIniValue(IniFilename(), section, QStringLiteral("Sort"), FStoredSort);
            ReadIniValue(IniFilename(), section, QStringLiteral("ExportDir"), exportDir);
        } catch (const Exception&) {
            FStoredWidths.clear();
            FStoredSort.clear();
            exportDir.clear();
        }
        FExportAction->SetLastDir(exportDir);
    }
}

void TlwFxjjthbtzForm::FormDestroy(TObject*) {
    QString first;
    QString section;
    if (GetFormModuleInfo(Handle(), first, section)) {
        WriteIniValue(IniFilename(), section, QStringLiteral("SelectOption"),
                      Variant(N_SingleSelect->Checked()));
        // The chosen account sets, which the host chooses again at its next
        // start.
        WriteIniValue(IniFilename(), section, QStringLiteral("SelectedBooks"),
                      Variant(cb_ztbh->SelectedBooks()));
        // The grid's layout, when the list was made at all.
        if (TBaseListFrame* frame = SelectedFrame()) {
            WriteIniValue(IniFilename(), section, QStringLiteral("ColumnWidths"),
                          Variant(ColumnWidthsText(*frame->DBGridEh1)));
            WriteIniValue(IniFilename(), section, QStringLiteral("Sort"),
                          Variant(GridSortText(*frame->DBGridEh1)));
        }
        if (!FExportAction->LastDir().isEmpty())
            WriteIniValue(IniFilename(), section, QStringLiteral("ExportDir"),
                          Variant(FExportAction->LastDir()));
    }
}

void TlwFxjjthbtzForm::ResetColumnWidthsClick(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    auto* frame = item ? dynamic_cast<TBaseListFrame*>(item->Owner()) : nullptr;
    if (!frame)
        return;
    for (const auto& [owner, widths] : FDefaultWidths)
        if (owner == frame)
            ApplyColumnWidthsText(*frame->DBGridEh1, widths);
}

void TlwFxjjthbtzForm::KeepFilterBarInReach() {
    // Never narrower than the filter bar's controls (the kind box last),
    // with the margin they have on the left - nor wider than the screen's
    // free area, where the window could not be seen whole.
    int width = Panel2->childrenRect().right() + 1 + ScaleBy96(8);
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width() -
                                    (frameGeometry().width() - this->width()));
    setMinimumWidth(std::max(0, width));
}

void TlwFxjjthbtzForm::FormShow(TObject*) {
    KeepFilterBarInReach();
    BuildYwlbTree();
}

void TlwFxjjthbtzForm::WMModuleCommand(TMessage& Message) {
    // Other commands are ignored. LParam carries the number itself, so 12 is passed to the box as
    // the text "12".
    if (Message.WParam == MC_SELECTBOOKS)
        cb_ztbh->SelectBooks(IntToStr(static_cast<qint64>(Message.LParam)));
}

// --- navigation -------------------------------------------------------------

void TlwFxjjthbtzForm::tvYwlbCreateNodeClass(TObject*, TTreeNodeClass& NodeClass) {
    // The tree asks for the class here when it makes a node; TYwlbNode adds the value, the frame
    // factory and the frame that the other handlers read.
    NodeClass = NodeClassOf<TYwlbNode>();
}

void TlwFxjjthbtzForm::BuildYwlbTree() {
    // Cleared before the nodes are deleted, as it would otherwise point at a node that is gone.
    // AddYwlbNode sets it again to the first leaf it adds.
    FFirstLeaf = nullptr;
    TTreeNodes* nodes = tvYwlb->Items();
    nodes->BeginUpdate();
    try {
        // The frames of the deleted nodes stay on the window, covered.
        nodes->Clear();
        // The path has no separator, so it gives one category, and the leaf of the same caption
        // goes beneath it. The value 1 is handed to the frame factory later.
        AddYwlbNode(QStringLiteral("风险金计提回补台账"), QStringLiteral("风险金计提回补台账"), 1,
                    &CreateFxjjthbtzFrm);
        for (int i = 0; i < nodes->Count(); ++i)
            nodes->Item(i)->Expand(false);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path as well, or the tree would stay
        // locked.
        nodes->EndUpdate();
        throw;
    }
    nodes->EndUpdate();
    // Selecting the leaf runs tvYwlbChange and with it the first query. It comes after EndUpdate,
    // so a query that fails leaves the tree complete and unlocked while the exception passes on to
    // the caller.
    if (FFirstLeaf)
        FFirstLeaf->SetSelected(true);
}

// Adds a leaf beneath the categories named in APath, creating those that do not exist yet. The
// path "A|B" gives A, then B inside A, then the leaf inside B; an empty path puts the leaf at the
// top level. Without a factory no node is added, since such a leaf could not show anything.
void TlwFxjjthbtzForm::AddYwlbNode(const QString& APath, const QString& ACaption, int AValue,
                                   TCreateFrameFunc ACreateFrame) {
    if (!ACreateFrame)
        return;
    const QString path = Trim(APath);
    TYwlbNode* parent = nullptr;
    if (!path.isEmpty())
        for (const QString& part : StrToArray(path, QStringLiteral("|")))
            parent = GetCategoryNode(part, parent);

    auto* leaf = static_cast<TYwlbNode*>(tvYwlb->Items()->AddChild(parent, ACaption));
    leaf->SetImageIndex(2);
    leaf->SetSelectedIndex(3);
    leaf->FValue = AValue;
    leaf->FCreateFrame = ACreateFrame;
    if (!FFirstLeaf)
        FFirstLeaf = leaf;
}

// Finds a category by its exact caption, or adds it when there is none, so leaves that share a
// path share its nodes. The search runs from the end, so the node added later wins among equal
// captions.
TYwlbNode* TlwFxjjthbtzForm::GetCategoryNode(const QString& ACaption, TYwlbNode* AParent) {
    if (AParent) {
        for (int i = AParent->Count() - 1; i >= 0; --i)
            if (AParent->Item(i)->Text() == ACaption)
                return static_cast<TYwlbNode*>(AParent->Item(i));
    } else {
        TTreeNodes* nodes = tvYwlb->Items();
        for (int i = nodes->Count() - 1; i >= 0; --i)
            if (nodes->Item(i)->Text() == ACaption)
                return static_cast<TYwlbNode*>(nodes->Item(i));
    }
    auto* category = static_cast<TYwlbNode*>(tvYwlb->Items()->AddChild(AParent, ACaption));
    category->SetImageIndex(1);
    category->SetSelectedIndex(1);
    return category;
}

// Refuses the selection of categories, which have neither a factory nor a frame. A leaf passes
// even before its frame exists, because tvYwlbChange creates it.
void TlwFxjjthbtzForm::tvYwlbChanging(TObject*, TTreeNode* Node, bool& AllowChange) {
    const auto* node = dynamic_cast<TYwlbNode*>(Node);
    AllowChange = node && (node->FCreateFrame || node->FFrame);
}

void TlwFxjjthbtzForm::tvYwlbChange(TObject*, TTreeNode* Node) {
    auto* node = dynamic_cast<TYwlbNode*>(Node);
    if ((ComponentState() & csDestroying) || !node)
        return;
    bool sortPending = false;
    if (!node->FFrame && node->FCreateFrame) {
        node->FFrame = node->FCreateFrame(this, node->FValue,
                                          TBuildParamEvent(this, &TlwFxjjthbtzForm::BuildParam));
        if (TBaseListFrame* frame = node->FFrame) {
            frame->acOpen->OnUpdate = TNotifyEvent(this, &TlwFxjjthbtzForm::FrameOpenUpdate);
            frame->acAdd->OnUpdate = TNotifyEvent(this, &TlwFxjjthbtzForm::FrameAddUpdate);
            frame->acEdit->OnUpdate = TNotifyEvent(this, &TlwFxjjthbtzForm::FrameEditUpdate);
            frame->acDel->OnUpdate = TNotifyEvent(this, &TlwFxjjthbtzForm::FrameDelUpdate);
            frame->SetSortEnabled(true);
            frame->MultiSelectAction = TMultiSelectAction(this, &TlwFxjjthbtzForm::CheckBookGrant);
            // The widths the frame made are the defaults "恢复默认列宽" puts
            // back; the remembered ones replace them.
            FDefaultWidths.emplace_back(frame, ColumnWidthsText(*frame->DBGridEh1));
            ApplyColumnWidthsText(*frame->DBGridEh1, FStoredWidths);
            auto* reset = new TMenuItem(frame);
            reset->SetName(QStringLiteral("NacResetWidths"));
            reset->SetCaption(QStringLiteral("恢复默认列宽"));
            reset->OnClick = TNotifyEvent(this, &TlwFxjjthbtzForm::ResetColumnWidthsClick);
            frame->PopupMenu1->Items()->Add(reset);
            sortPending = true;
        }
    }
    // Handling messages (here and in the query's error box) may rebuild the
    // tree - a Reload, a second show - which frees the node and gives the new
    // one its own frame: the rest runs only for a node that still exists and
    // is still selected, so the newer frame is never covered again.
    const TTreeNodeGuard alive(node);
    auto current = [this, &alive] {
        return alive && tvYwlb->Selected() == alive.Node() && !(ComponentState() & csDestroying);
    };
    // The window repaints before the query.
    Application->ProcessMessages();
    if (!current())
        return;
    TBaseListFrame* frame = node->FFrame;
    if (!frame)
        return;
    // The frame is brought to the front and bound to the tool bar and the
    // report actions whatever the query does: a failed first query must not
    // leave refresh, close, print and export unbound. The failure itself
    // still passes on (and is reported once) afterwards.
    const QPointer<TBaseListFrame> shown(frame);
    const QString caption = node->Text();
    auto bind = [this, &caption, &shown, &current, &alive] {
        TBaseListFrame* target = shown.data();
        if (!target || !current() || static_cast<TYwlbNode*>(alive.Node())->FFrame != target)
            return;
        target->SetZOrder(true);

        BtnOpen->SetAction(target->acOpen);
        btnAdd->SetAction(target->acAdd);
        btnEdit->SetAction(target->acEdit);
        btnDel->SetAction(target->acDel);
        btnRefresh->SetAction(target->acRefresh);
        btnClose->SetAction(target->acClose);
        for (TToolButton* hidden : {BtnOpen, ToolButton3, btnAdd, btnEdit, btnDel, ToolButton1})
            hidden->SetVisible(false);

        // The report actions print and export the shown frame under the
        // node's caption.
        FPrintAction->SetReportView(target);
        FExportAction->SetReportView(target);
        FPrintAction->SetReportTitle(caption);
        FExportAction->SetReportTitle(caption);
        FExportAction->SetDefaultFile(FExportAction->ReportTitle());
    };
    try {
        frame->RefreshList();
    } catch (...) {
        bind();
        throw;
    }
    // A new frame sorts as the grid was sorted when a window last closed.
    QString sortField;
    bool ascending = true;
    if (sortPending && shown && current() &&
        ParseGridSortText(*frame->DBGridEh1, FStoredSort, sortField, ascending))
        TBaseListFrame::SortGridByField(frame->DBGridEh1, sortField, ascending);
    bind();
}

void TlwFxjjthbtzForm::tvYwlbCollapsing(TObject*, TTreeNode*, bool& AllowCollapse) {
    // Collapsing is refused, so the nodes stay open as BuildYwlbTree left them.
    AllowCollapse = false;
}

// Null when nothing is selected, when the node is a category, or when its frame has not been
// created or no longer exists. The callers treat these cases alike.
TBaseListFrame* TlwFxjjthbtzForm::SelectedFrame() const {
    const auto* node = dynamic_cast<TYwlbNode*>(tvYwlb->Selected());
    return node ? node->FFrame.data() : nullptr;
}

// Both sides are compared as TObject, so the addresses refer to the same part of the object. A
// null argument is never a match, even when no frame is selected.
bool TlwFxjjthbtzForm::IsSelectedFrame(const TObject* AFrame) const {
    const TBaseListFrame* frame = SelectedFrame();
    return frame && static_cast<const TObject*>(frame) == AFrame;
}

void TlwFxjjthbtzForm::cb_ztbhChange(TObject*) {
    // Before the first frame exists a change just leaves the new choice in the box, where the next
    // query reads it.
    if (TBaseListFrame* frame = SelectedFrame())
        frame->RefreshList();
}

// Shared by the two date fields and the type box; each change runs the query again at once.
void TlwFxjjthbtzForm::ParamEdtChange(TObject*) {
    if (TBaseListFrame* frame = SelectedFrame())
        frame->RefreshList();
}

// --- query parameters and permissions ----------------------------------------

bool TlwFxjjthbtzForm::BuildParam(QString& AParam) {
    // The printed pages name the filter of the rows they show.
    FPrintAction->SetPagesInfo(
        VarArrayOf({Variant(QStringLiteral("账套：%1").arg(cb_ztbh->DisplayText())),
                    Variant(QStringLiteral("日期：%1 ～ %2　类型：%3")
                                .arg(lwDateToStr(begindate->DateTime()),
                                     lwDateToStr(enddate->DateTime()), cbbLX->Text()))}));
    const QString books = cb_ztbh->SelectedBooks();
    if (books.isEmpty())
        return false;
    if (AParam.isEmpty())
        AParam = QStringLiteral("<param/>");
    TXMLOperator xml(AParam);
    xml.SetElement(QString(), {QStringLiteral("ztbh")}, {books}, QString(), 0);
    xml.SetElement(QString(), {QStringLiteral("begindate"), QStringLiteral("enddate")},
                   {lwDateToStr(begindate->DateTime()), lwDateToStr(enddate->DateTime())},
                   QString(), 0);
    xml.SetElement(QString(), {QStringLiteral("l_tzlb")}, {cbbLX->Value()}, QString(), 0);
    AParam = xml.DOMDocument()->xml();
    return true;
}

namespace {

// The frame's data set when it is open and holds rows.
TDataSet* RowsOf(TBaseListFrame* frame) {
    // Null for a missing data source, a missing or closed data set and an empty one, so a single
    // test covers these cases for the callers.
    TDataSet* data = frame->dsData ? frame->dsData->DataSet() : nullptr;
    return data && data->Active() && !data->IsEmpty() ? data : nullptr;
}

} // namespace

void TlwFxjjthbtzForm::FrameOpenUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    auto* frame = dynamic_cast<TBaseListFrame*>(action->Owner());
    // Opening works on one row: without multiple selection the current row will do, with it
    // exactly one key has to be selected. With two keys selected the action is disabled.
    action->SetEnabled(frame && IsSelectedFrame(frame) && RowsOf(frame) &&
                       (!frame->MultiSelect() || frame->SelectList()->Count() == 1));
}

void TlwFxjjthbtzForm::FrameAddUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    const TComponent* owner = action->Owner();
    // The lowest grant bit permits adding: a grant of 3 enables the action, a grant of 2 does not.
    // No rows are required, so adding works in an empty list.
    action->SetEnabled(owner && IsSelectedFrame(dynamic_cast<const TObject*>(owner)) &&
                       (cb_ztbh->SelectedGrant() & 1u) != 0);
}

void TlwFxjjthbtzForm::FrameEditUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    Variant selects;
    // The array that comes back is used as a mere yes or no here; Null means that the command is
    // refused.
    CheckBookGrant(dynamic_cast<TObject*>(action->Owner()), selects, QStringLiteral("edit"));
    action->SetEnabled(VarIsArray(selects));
}

void TlwFxjjthbtzForm::FrameDelUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    Variant selects;
    CheckBookGrant(dynamic_cast<TObject*>(action->Owner()), selects, QStringLiteral("delete"));
    action->SetEnabled(VarIsArray(selects));
}

// Decides whether act is permitted on the current row of the selected frame. ASelects is set to
// Null first and becomes an array just at the end, so each early return is a refusal. The command
// is compared in lower case, so "Edit" and "edit" are the same.
void TlwFxjjthbtzForm::CheckBookGrant(TObject* Sender, Variant& ASelects, const QString& act) {
    ASelects = Null();
    const QString command = LowerCase(act);
    auto* frame = dynamic_cast<TBaseListFrame*>(Sender);
    if (!frame || !IsSelectedFrame(frame))
        return;
    TDataSet* data = RowsOf(frame);
    // With multiple selection on, edit and delete are refused outright, because the check below
    // covers the current row alone.
    if (!data || frame->MultiSelect())
        return;
    TField* book = data->FindField(QStringLiteral("L_ZTBH"));
    // Edit needs bit 1 and delete bit 2, so a grant of 1 permits editing but not deleting, and 3
    // permits both. Another command keeps 0 and is refused below.
    unsigned bit = 0;
    if (command == QLatin1String("edit"))
        bit = 1;
    else if (command == QLatin1String("delete"))
        bit = 2;
    // Without the field, or with a value that is no account-set number, the
    // command is not permitted.
    if (bit == 0 || !book || book->IsNull())
        return;
    int number = 0;
    // A value that cannot be read as a number refuses the command instead of raising an error,
    // which matters as the update handlers run this check too.
    try {
        number = book->AsInteger();
    } catch (const Exception&) {
        return;
    }
    // The grant is that of the row's own account set, not of the selection in the filter, since
    // the list may show rows of several sets.
    if ((cb_ztbh->GetBookGrant(number) & bit) == 0)
        return;
    // The answer is a two-element array: the number 1, then the key of the current row.
    Variant selects = VarArrayCreate(0, 1, varVariant);
    selects.SetElement(0, Variant(1));
    selects.SetElement(1, frame->CurrentKey());
    ASelects = selects;
}
