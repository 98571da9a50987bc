#pragma once
// TTreeView, TTreeNodes and TTreeNode: the class library's tree view, on
// QTreeWidget (one column, no header, single selection). Each node owns one
// QTreeWidgetItem.
//
// Reproduced behaviour:
// - The node class: every node of a tree is made by CreateNode, which asks
//   OnCreateNodeClass for the class (NodeClassOf<TMyNode>()), so an owner
//   that wants its own node subclass gets it for every node.
// - Items (TTreeNodes): BeginUpdate/EndUpdate (no repainting in between,
//   nesting), Clear (frees every node), Add (last sibling), AddChild (last
//   child), AddObject/AddChildObject (with Data), Delete, Count and Item(i)
//   over all nodes in tree order, GetFirstNode.
// - TTreeNode: Text, ImageIndex (shown while not selected), SelectedIndex
//   (shown while selected), Data, Parent, Count/Item(i) (the children),
//   Index, Level, GetFirstChild, getNextSibling, getPrevSibling, Expanded,
//   Expand/Collapse (optionally the whole subtree), Selected, Delete.
//   Deleting a node frees its children.
// - Selection: setting Selected raises OnChanging(Sender, Node, AllowChange)
//   and, when the change is allowed, selects the node and raises
//   OnChange(Sender, Node), just as a user's click or arrow key does; a
//   vetoed click or key leaves the old selection. Setting the node already
//   selected raises nothing. The events run inside the exception guard (as
//   the class library's notifications do); a handler that throws is reported
//   and, in OnChanging, refuses the change. Deleting the selected node leaves
//   no node selected and raises no event. A handler may delete nodes, the
//   changed one included (a rebuild of the tree): the view touches no node
//   after an event that has freed it.
// - TTreeNodeGuard: a weak reference to a node, which reads nullptr once the
//   node is freed (QPointer's rule, for a node that is no QObject).
// - OnCollapsing(Sender, Node, AllowCollapse) before a node collapses, by the
//   user or by Collapse; a veto keeps it expanded.
// - ReadOnly (captions not editable), Indent, ShowLines (dotted lines to
//   the parent), ShowButtons (the +/- buttons; without them a click beside a
//   node does not expand it), ShowRoot (lines and buttons at the top level),
//   Images, PopupMenu (opens on a right click in the tree).

#include <QTreeWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Controls.h"
#include "rtl/Method.h"

class QTreeWidgetItem;
class TImageList;
class TTreeNodes;
class TTreeView;

class TTreeNode : public TObject {
public:
    explicit TTreeNode(TTreeNodes* AOwner);
    ~TTreeNode() override;
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    TTreeNodes* Owner() const { return FOwner; }
    TTreeView* TreeView() const;

    QString Text() const;
    void SetText(const QString& text);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int index);
    void* Data() const { return FData; }
    void SetData(void* data) { FData = data; }

    TTreeNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    // The child at `index`, nullptr outside the range.
    TTreeNode* Item(int index) const;
    bool HasChildren() const { return !FChildren.empty(); }
    // Position among its siblings.
    int Index() const;
    // 0 for a top-level node.
    int Level() const;
    TTreeNode* GetFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;

    bool Expanded() const;
    void SetExpanded(bool expanded);
    void Expand(bool Recurse);
    // Raises OnCollapsing first (for each node, with Recurse).
    void Collapse(bool Recurse);

    bool Selected() const;
    // Selects this node (SetSelected(false) on the selected node clears the
    // selection), with the events of TTreeView::SetSelected.
    void SetSelected(bool selected);

    // Frees the node and its children.
    void Delete();

    QTreeWidgetItem* TreeItem() const { return FItem; }

private:
    friend class TTreeNodes;
    friend class TTreeView;
    friend class TTreeNodeGuard;
    void UpdateIcon();
    std::vector<TTreeNode*>& Siblings() const;

    TTreeNodes* FOwner;
    TTreeNode* FParent = nullptr;
    std::vector<TTreeNode*> FChildren;
    QTreeWidgetItem* FItem;
    int FImageIndex = -1;
    int FSelectedIndex = -1;
    void* FData = nullptr;
    // Points at the node while it lives; guards share it.
    std::shared_ptr<TTreeNode*> FLife;
};

// A weak reference to a node: Node() answers the node while it exists and
// nullptr once it is freed.
class TTreeNodeGuard {
public:
    TTreeNodeGuard() = default;
    explicit TTreeNodeGuard(const TTreeNode* node) : FLife(node ? node->FLife : nullptr) {}

    TTreeNode* Node() const { return FLife ? *FLife : nullptr; }
    explicit operator bool() const { return Node() != nullptr; }

private:
    std::shared_ptr<TTreeNode*> FLife;
};

// The class of the nodes a tree makes: NodeClassOf<TMyNode>().
using TTreeNodeClass = TTreeNode* (*)(TTreeNodes* AOwner);
template <typename T> TTreeNode* NewTreeNode(TTreeNodes* AOwner) {
    return new T(AOwner);
}
template <typename T> constexpr TTreeNodeClass NodeClassOf() {
    return &NewTreeNode<T>;
}

class TTreeNodes : public TObject {
public:
    explicit TTreeNodes(TTreeView* AOwner);
    ~TTreeNodes() override;
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    TTreeView* Owner() const { return FOwner; }

    // Every node, in tree order (a node, then its children).
    int Count() const;
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }

    void BeginUpdate();
    void EndUpdate();

    void Clear();
    // A new node as the last sibling of `Sibling` (top level without one).
    TTreeNode* Add(TTreeNode* Sibling, const QString& S);
    TTreeNode* AddObject(TTreeNode* Sibling, const QString& S, void* Ptr);
    // A new node as the last child of `Parent` (top level without one).
    TTreeNode* AddChild(TTreeNode* Parent, const QString& S);
    TTreeNode* AddChildObject(TTreeNode* Parent, const QString& S, void* Ptr);
    void Delete(TTreeNode* Node);

private:
    friend class TTreeNode;
    friend class TTreeView;
    TTreeNode* AddNode(TTreeNode* parent, const QString& text, void* data);

    TTreeView* FOwner;
    std::vector<TTreeNode*> FRoots;
    int FUpdateCount = 0;
};

using TTVChangingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = TMethod<void(TObject* Sender, TTreeNode* Node)>;
using TTVCollapsingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVCreateNodeClassEvent = TMethod<void(TObject* Sender, TTreeNodeClass& NodeClass)>;

class TTreeView : public QTreeWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE SetShowLines)
    Q_PROPERTY(bool ShowButtons READ ShowButtons WRITE SetShowButtons)
    Q_PROPERTY(bool ShowRoot READ ShowRoot WRITE SetShowRoot)
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    QObject* AsQObject() override { return this; }

    TTreeNodes* Items() const { return FItems; }

    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int Indent() const { return indentation(); }
    void SetIndent(int value) { setIndentation(value); }
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool value);
    bool ShowRoot() const { return rootIsDecorated(); }
    void SetShowRoot(bool value) { setRootIsDecorated(value); }

    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images);

    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVCollapsingEvent OnCollapsing;
    TTVCreateNodeClassEvent OnCreateNodeClass;

    // The node an item of this tree belongs to.
    TTreeNode* NodeFromItem(const QTreeWidgetItem* item) const;

protected:
    // Makes a node of the class OnCreateNodeClass names (TTreeNode without).
    virtual TTreeNode* CreateNode();
    virtual bool CanChange(TTreeNode* Node);
    virtual void Change(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    bool AskChange(TTreeNode* node);
    bool AskCollapse(TTreeNode* node);
    bool InDecoration(const QPoint& pos, QTreeWidgetItem* item) const;
    void CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ItemCollapsed(QTreeWidgetItem* item);
    void ForgetSelection(TTreeNode* node);
    void UpdateAllIcons();

    TTreeNodes* FItems = nullptr;
    TImageList* FImages = nullptr;
    QMetaObject::Connection FImagesChanged;
    bool FReadOnly = false;
    bool FShowLines = true;
    bool FShowButtons = true;
    // The node whose selection was already allowed (a click or key that
    // passed OnChanging, or SetSelected); a change to any other node is
    // asked about when it happens.
    std::optional<TTreeNode*> FApproved;
    TTreeNode* FCollapseApproved = nullptr;
    int FDeleting = 0;
    bool FReverting = false;
    // A press that was refused (or did nothing): its release is not a click.
    bool FSwallowRelease = false;
    bool FFocusing = false;
};
