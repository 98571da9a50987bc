#pragma once
// TlwFxjjthbtzForm: the risk-reserve ledger window. A TForm with a tool bar,
// a filter bar (account sets, date range, kind), a hidden navigation panel
// with the navigation tree, the tool bar's and the tree's image lists and a
// pop-up menu of selection modes, all owned by the window and named as in
// the window's form description, so FindComponent finds each of them.
//
// What the window offers its host besides itself:
// - IModuleForm ({49ABFB68-728E-467A-95FF-FA0C042DD4B4}): QueryValue answers
//   0, Reload rebuilds the navigation tree;
// - message 1594 (WM_USER + 570) through Perform: with WParam 9999 the LParam
//   is an account-set number, which becomes the picker's selection; any other
//   WParam is ignored;
// - the published, read-only property VerifyEnabled (always false).
//
// Creating the window puts the accounting date into both date pickers and
// chooses the account sets stored as "SelectedBooks" (FormCreate);
// destroying it stores the selection mode "SelectOption" and the chosen
// account sets "SelectedBooks" (the picker's SelectedBooks) (FormDestroy).
// The same way the window keeps the selected list's column widths
// "ColumnWidths" and sort "Sort" (GridLayoutSettings.h), which a list's new
// frame takes (the sort after its first query), and the folder of the last
// export "ExportDir", where the export's save dialog starts. Each frame's
// pop-up menu gets "恢复默认列宽", which puts its own widths back. The window
// is never narrower than the filter bar's controls.
// Both read and write the host's settings file, in the section the host's
// module information names for the window, and only when it names one: a
// host that runs the window for a script, not for a person, answers no
// section, and the file stays as it was.
//
// Navigation (tvYwlb, hidden with its panel): every show, and Reload, rebuild
// the tree (category "风险金计提回补台账" with the ledger leaf) and select the
// leaf. A leaf's first selection creates its frame through the leaf's factory
// (owned by the window and kept when the tree is rebuilt), installs the
// window's permission handlers on it and turns its sorting on; every
// selection then queries it, brings it to the front, binds the tool buttons
// to its actions and points the print and export actions ("actReportPrint",
// "actExportExcel", made in FormCreate) at it - the binding also when the
// query fails, whose failure then passes on as before. A change of the account sets,
// a date or the kind queries the selected frame again.
//
// The frame's services: BuildParam turns the filter bar into the parameter
// document ("<param>" with ztbh, begindate, enddate, l_tzlb; no account set:
// no query), and into the print action's PagesInfo, the two lines the
// printed pages show above the table ("账套：" with the picker's text, then
// "日期：<begin> ～ <end>　类型：<kind>"). Open, add, edit and delete are enabled only for the
// selected node's frame: open with rows (and at most one selected key in multiple selection), add
// by the picker's grant bit 1, edit and delete by grant bit 1 and 2 of the current row's account
// set (CheckBookGrant), never in multiple selection.
//
// Choices of this implementation:
// - A node's frame is a weak reference (QPointer): the window owns and frees
//   its frames, the node never does.
// - tvYwlbChange holds a guard of its node (TTreeNodeGuard): when handling
//   the pending messages, or the query's error box, rebuilt the tree (a
//   Reload, a second show), the node is gone or no longer selected, the new
//   selection has run its own change, and the old frame is neither brought
//   to the front nor bound.
// - CheckBookGrant permits nothing when the data set has no field "L_ZTBH" or
//   its value is null or no integer.
//
// Sizes are those of the form description at 96 dots per inch, scaled by the
// screen's pixels per inch (ScaleBy96), the font's as well.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "ledger/lwFxjjthbtzFrm.h"
#include "listframe/Base_ListFrame.h"
#include "module/IModuleForm.h"
#include "module/lwFxjjthbtz.h"
#include "rtl/Variants.h"
#include "vcl/Forms.h"
#include "vcl/TreeView.h"

class TImageList;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TRepExportExcel;
class TRepPrintAction;
class TToolBar;
class TToolButton;
class TlwComboBook;
class TlwComboBoxValue;
class TlwfDateTimePicker;

// A node of the navigation tree. A leaf holds the factory of its list's frame
// and, once first selected, the frame (owned by the window, never by the
// node: deleting a node leaves its frame alone); a category holds neither.
class TYwlbNode : public TTreeNode {
public:
    using TTreeNode::TTreeNode;

    int FValue = 0;
    TCreateFrameFunc FCreateFrame = nullptr;
    // A weak reference: the window frees its frames.
    QPointer<TBaseListFrame> FFrame;
};

class TlwFxjjthbtzForm : public TForm, public IModuleForm {
    Q_OBJECT
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled)
public:
    explicit TlwFxjjthbtzForm(TComponent* AOwner);

    bool VerifyEnabled() const { return FVerifyEnabled; }

    // IModuleForm. The component's own look-up stays callable as well.
    using TComponent::QueryInterface;
    std::int32_t LW_STDCALL QueryInterface(const QUuid& iid, void** obj) override;
    std::int32_t LW_STDCALL _AddRef() override { return -1; }
    std::int32_t LW_STDCALL _Release() override { return -1; }
    std::int32_t QueryValue() override { return 0; }
    void Reload() override { BuildYwlbTree(); }

    // Components, in the form description's order.
    TToolBar* ToolBar1;
    TToolButton* BtnOpen;
    TToolButton* ToolButton3;
    TToolButton* btnAdd;
    TToolButton* btnEdit;
    TToolButton* btnDel;
    TToolButton* ToolButton1;
    TToolButton* btnRefresh;
    TToolButton* ToolButton5;
    TToolButton* btnPrint;
    TToolButton* btnExcel;
    TToolButton* ToolButton8;
    TToolButton* btnClose;
    TPanel* Panel2;
    TLabel* Label2;
    TlwComboBook* cb_ztbh;
    TLabel* Label3;
    TlwfDateTimePicker* begindate;
    TLabel* Label4;
    TlwfDateTimePicker* enddate;
    TLabel* lblLX;
    TlwComboBoxValue* cbbLX;
    TPanel* Panel1;
    TPanel* Panel3;
    TLabel* Label1;
    TTreeView* tvYwlb;
    TImageList* ImageList;
    TImageList* ilTreeView;
    TPopupMenu* PopupMenu1;
    TMenuItem* N_SingleSelect;
    TMenuItem* N_MultiSelect;

    // Handlers.
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void tvYwlbChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
    void tvYwlbChange(TObject* Sender, TTreeNode* Node);
    void tvYwlbCollapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
    // Rebuilds the tree (one category, one leaf: the ledger) and selects its
    // first leaf, which creates, queries and shows that leaf's frame.
    void BuildYwlbTree();
    // Adds a leaf under the category path APath ("|"-separated; blank: top
    // level); nothing without a factory.
    void AddYwlbNode(const QString& APath, const QString& ACaption, int AValue,
                     TCreateFrameFunc ACreateFrame);
    // The category ACaption under AParent (without one: any node of the tree
    // of that caption), made when missing.
    TYwlbNode* GetCategoryNode(const QString& ACaption, TYwlbNode* AParent);
    void cb_ztbhChange(TObject* Sender);
    void ParamEdtChange(TObject* Sender);
    // "恢复默认列宽" of a frame's pop-up menu (Sender is the item, owned by
    // the frame): the frame's own widths come back.
    void ResetColumnWidthsClick(TObject* Sender);

    // The query parameters and the permissions of the hosted frame's
    // commands.
    bool BuildParam(QString& AParam);
    void FrameOpenUpdate(TObject* Sender);
    void FrameAddUpdate(TObject* Sender);
    void FrameEditUpdate(TObject* Sender);
    void FrameDelUpdate(TObject* Sender);
    // A TMultiSelectAction: ASelects becomes [1, current row key] when the
    // selected frame's current row permits the command act ("edit": grant
    // bit 1 of its account set, "delete": bit 2; case ignored), else Null.
    void CheckBookGrant(TObject* Sender, Variant& ASelects, const QString& act);

    TRepPrintAction* PrintAction() const { return FPrintAction; }
    TRepExportExcel* ExportAction() const { return FExportAction; }

private:
    void WMModuleCommand(TMessage& Message);

    void CreateToolBar();
    void CreateFilterBar();
    void CreateNavigation();
    void CreateMenu();
    // The minimum width that keeps the filter bar's controls in reach.
    void KeepFilterBarInReach();

    void tvYwlbCreateNodeClass(TObject* Sender, TTreeNodeClass& NodeClass);
    // The selected node's frame, or nullptr.
    TBaseListFrame* SelectedFrame() const;
    // Whether AFrame is the selected node's frame.
    bool IsSelectedFrame(const TObject* AFrame) const;

    bool FVerifyEnabled = false;
    TRepPrintAction* FPrintAction = nullptr;
    TRepExportExcel* FExportAction = nullptr;
    // The first leaf the current build added.
    TYwlbNode* FFirstLeaf = nullptr;
    // The grid's layout read at creation (GridLayoutSettings.h), which each
    // new frame takes.
    QString FStoredWidths;
    QString FStoredSort;
    // Each frame's widths as it made them.
    std::vector<std::pair<QPointer<TBaseListFrame>, QString>> FDefaultWidths;
};
