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
// Creating the window puts the accounting date into both date pickers
// (FormCreate); destroying it stores the selection mode "SelectOption" in the
// host's settings file, in the section the host names for it (FormDestroy).
//
// Sizes are those of the form description at 96 dots per inch, scaled by the
// screen's pixels per inch (ScaleBy96), the font's as well.

#include <QString>
#include <cstdint>

#include "module/IModuleForm.h"
#include "module/lwFxjjthbtz.h"
#include "rtl/Variants.h"
#include "vcl/Forms.h"

class TImageList;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TToolBar;
class TToolButton;
class TTreeNode;
class TTreeView;
class TlwComboBook;
class TlwComboBoxValue;
class TlwfDateTimePicker;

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
    void BuildYwlbTree();
    void cb_ztbhChange(TObject* Sender);
    void ParamEdtChange(TObject* Sender);

    // The query parameters and the permissions of the hosted frame's
    // commands.
    bool BuildParam(QString& AParam);
    void FrameOpenUpdate(TObject* Sender);
    void FrameAddUpdate(TObject* Sender);
    void FrameEditUpdate(TObject* Sender);
    void FrameDelUpdate(TObject* Sender);
    void CheckBookGrant(TObject* Sender, Variant& ASelects, QString act);

private:
    void WMModuleCommand(TMessage& Message);

    void CreateToolBar();
    void CreateFilterBar();
    void CreateNavigation();
    void CreateMenu();

    bool FVerifyEnabled = false;
};
