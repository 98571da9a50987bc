/*
 * Keeps a tree of TTreeNode objects in step with the items of a QTreeWidget: a node owns its item
 * and its children, and the item points back to the node. Selection is asked about before it moves
 * where possible: clicks, cursor keys and SetSelected call AskChange and leave the approved node
 * in FApproved, which CurrentItemChanged then accepts without asking twice. Collapsing works the
 * same way with FCollapseApproved and ItemCollapsed. FDeleting holds back these events while nodes
 * are destroyed, and FReverting while a refused change is undone.
 */
#include "TreeView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Application.h"
#include "ImgList.h"

namespace {

// The item type marks items that carry a node; NodeFromItem checks it before its static cast.
constexpr int NodeItemType = QTreeWidgetItem::UserType + 1;

// The item a node shows as; it knows its node.
class TNodeItem : public QTreeWidgetItem {
public:
    explicit TNodeItem(TTreeNode* node) : QTreeWidgetItem(NodeItemType), Node(node) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }
    TTreeNode* Node;
};

} // namespace

// ---------------------------------------------------------------- TTreeNode

TTreeNode::TTreeNode(TTreeNodes* AOwner)
    : FOwner(AOwner), FItem(new TNodeItem(this)), FLife(std::make_shared<TTreeNode*>(this)) {}

// Takes the node out of everything that refers to it, then frees its item. The children go before
// the item, because deleting a QTreeWidgetItem also deletes its child items, which the child nodes
// still own. The view's deletion count stays raised to the end, so that the selection moves Qt
// makes meanwhile raise no OnChanging or OnChange.
TTreeNode::~TTreeNode() {
    *FLife = nullptr;
    TTreeView* view = TreeView();
    if (view) {
        ++view->FDeleting;
        view->ForgetSelection(this);
    }
    // Each child removes itself from FChildren in its own destructor, which is what ends this
    // loop.
    while (!FChildren.empty())
        delete FChildren.back();
    if (FOwner) {
        auto& siblings = Siblings();
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    if (view) {
        // An approval must not outlive its node: a new node at the same address would pass for
        // approved.
        if (view->FApproved && *view->FApproved == this)
            view->FApproved.reset();
        if (view->FCollapseApproved == this)
            view->FCollapseApproved = nullptr;
    }
    delete FItem;
    if (view)
        --view->FDeleting;
}

// The list that holds this node: its parent's children or the roots. A root needs an owner, so
// callers check FOwner first.
std::vector<TTreeNode*>& TTreeNode::Siblings() const {
    return FParent ? FParent->FChildren : FOwner->FRoots;
}

TTreeView* TTreeNode::TreeView() const {
    return FOwner ? FOwner->Owner() : nullptr;
}

QString TTreeNode::Text() const {
    return FItem->text(0);
}

void TTreeNode::SetText(const QString& text) {
    FItem->setText(0, text);
}

void TTreeNode::SetImageIndex(int index) {
    FImageIndex = index;
    UpdateIcon();
}

void TTreeNode::SetSelectedIndex(int index) {
    FSelectedIndex = index;
    UpdateIcon();
}

// The image depends on whether the node is selected, so this has to run for both nodes when the
// selection moves.
void TTreeNode::UpdateIcon() {
    TTreeView* view = TreeView();
    TImageList* images = view ? view->Images() : nullptr;
    if (!images) {
        FItem->setIcon(0, QIcon());
        return;
    }
    FItem->setIcon(0, images->GetIcon(Selected() ? FSelectedIndex : FImageIndex));
}

TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return FChildren[static_cast<std::size_t>(index)];
}

// Searches the sibling list from its start, so the cost grows with the number of siblings. Gives
// -1 for a node without an owner or not yet in the list.
int TTreeNode::Index() const {
    if (!FOwner)
        return -1;
    const auto& siblings = Siblings();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

TTreeNode* TTreeNode::GetFirstChild() const {
    return FChildren.empty() ? nullptr : FChildren.front();
}

TTreeNode* TTreeNode::GetLastChild() const {
    return FChildren.empty() ? nullptr : FChildren.back();
}

TTreeNode* TTreeNode::getNextSibling() const {
    const int index = Index();
    // Without this check an index of -1 would give -1 + 1 = 0, the first sibling.
    if (index < 0)
        return nullptr;
    const auto& siblings = Siblings();
    return index + 1 < static_cast<int>(siblings.size()) ? siblings[index + 1] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
    const int index = Index();
    return index > 0 ? Siblings()[index - 1] : nullptr;
}

bool TTreeNode::Expanded() const {
    return FItem->isExpanded();
}

void TTreeNode::SetExpanded(bool expanded) {
    if (expanded)
        Expand(false);
    else
        Collapse(false);
}

void TTreeNode::Expand(bool Recurse) {
    if (HasChildren())
        FItem->setExpanded(true);
    if (Recurse)
        for (TTreeNode* child : FChildren)
            child->Expand(true);
}

// With Recurse the descendants collapse first, each asking for itself; a child that refuses does
// not keep its parent open. A node that is already closed raises no question.
void TTreeNode::Collapse(bool Recurse) {
    TTreeView* view = TreeView();
    if (Recurse)
        for (TTreeNode* child : FChildren)
            child->Collapse(true);
    if (!view || !HasChildren() || !Expanded())
        return;
    if (!view->AskCollapse(this))
        return;
    // Tells ItemCollapsed, which runs inside setExpanded, that the question has been answered.
    view->FCollapseApproved = this;
    FItem->setExpanded(false);
    view->FCollapseApproved = nullptr;
}

bool TTreeNode::Selected() const {
    TTreeView* view = TreeView();
    return view && view->Selected() == this;
}

void TTreeNode::SetSelected(bool selected) {
    TTreeView* view = TreeView();
    if (!view)
        return;
    // Deselecting a node that is not the selected one leaves the selection alone.
    if (selected)
        view->SetSelected(this);
    else if (Selected())
        view->SetSelected(nullptr);
}

// The node and its whole subtree are gone on return, and pointers to them are invalid.
void TTreeNode::Delete() {
    delete this;
}

// --------------------------------------------------------------- TTreeNodes

TTreeNodes::TTreeNodes(TTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() {
    Clear();
}

// Walks the tree with a stack of its own instead of recursion, so depth does not use up the call
// stack.
int TTreeNodes::Count() const {
    int count = 0;
    std::vector<const TTreeNode*> stack(FRoots.rbegin(), FRoots.rend());
    while (!stack.empty()) {
        const TTreeNode* node = stack.back();
        stack.pop_back();
        ++count;
        for (int i = node->Count() - 1; i >= 0; --i)
            stack.push_back(node->Item(i));
    }
    return count;
}

// Counts nodes in the order of a fully expanded tree, each parent before its children. With roots
// A and B, and A1 and A2 under A, index 2 passes A and A1 and returns A2; index 3 is B. Children
// are pushed last to first so that the first comes off the stack next. Every call starts from the
// top, so a loop over all indexes takes quadratic time.
TTreeNode* TTreeNodes::Item(int index) const {
    if (index < 0)
        return nullptr;
    std::vector<TTreeNode*> stack(FRoots.rbegin(), FRoots.rend());
    while (!stack.empty()) {
        TTreeNode* node = stack.back();
        stack.pop_back();
        if (index-- == 0)
            return node;
        for (int i = node->Count() - 1; i >= 0; --i)
            stack.push_back(node->Item(i));
    }
    return nullptr;
}

// Calls nest: only the outermost pair switches the view's repainting off and on.
void TTreeNodes::BeginUpdate() {
    if (FUpdateCount++ == 0)
        FOwner->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
    // A surplus EndUpdate is ignored, so the count does not go below zero.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        FOwner->setUpdatesEnabled(true);
}

void TTreeNodes::Clear() {
    // A root leaves FRoots in its destructor. Taking the last one avoids shifting the rest.
    while (!FRoots.empty())
        delete FRoots.back();
}

// Creates the node and appends it to both trees, the node lists and Qt's items, whose order must
// stay the same. Text and data are set before the item enters the view.
TTreeNode* TTreeNodes::AddNode(TTreeNode* parent, const QString& text, void* data) {
    TTreeNode* node = FOwner->CreateNode();
    node->FOwner = this;
    node->FParent = parent;
    node->FItem->setText(0, text);
    node->FData = data;
    if (parent) {
        parent->FChildren.push_back(node);
        parent->FItem->addChild(node->FItem);
    } else {
        FRoots.push_back(node);
        FOwner->addTopLevelItem(node->FItem);
    }
    node->UpdateIcon();
    return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const QString& S) {
    return AddObject(Sibling, S, nullptr);
}

// The sibling only tells which parent to use: the node goes to the end of that parent's children,
// not next to the sibling. Without one it becomes the last root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const QString& S, void* Ptr) {
    return AddNode(Sibling ? Sibling->Parent() : nullptr, S, Ptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const QString& S) {
    return AddChildObject(Parent, S, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const QString& S, void* Ptr) {
    return AddNode(Parent, S, Ptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
    delete Node;
}

// ---------------------------------------------------------------- TTreeView

TTreeView::TTreeView(TComponent* AOwner) : QTreeWidget(nullptr), TControl(AOwner, this) {
    FItems = new TTreeNodes(this);
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIndentation(19);
    setExpandsOnDoubleClick(true);
    SetReadOnly(false);
    QObject::connect(this, &QTreeWidget::currentItemChanged, this, &TTreeView::CurrentItemChanged);
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, &TTreeView::ItemCollapsed);
}

TTreeView::~TTreeView() {
    // Nodes reach the view while they are destroyed, so they must go here, before the QTreeWidget
    // base does. With the signals cut off and the count raised, no handler runs; the null FItems
    // makes a later UpdateAllIcons return at once.
    QObject::disconnect(this, nullptr, this, nullptr);
    ++FDeleting;
    delete FItems;
    FItems = nullptr;
}

TTreeNode* TTreeView::CreateNode() {
    TTreeNodeClass nodeClass = NodeClassOf<TTreeNode>();
    // The handler may put another class in nodeClass; if it leaves null, the default is used.
    if (OnCreateNodeClass)
        OnCreateNodeClass(this, nodeClass);
    if (!nodeClass)
        nodeClass = NodeClassOf<TTreeNode>();
    return nodeClass(FItems);
}

TTreeNode* TTreeView::NodeFromItem(const QTreeWidgetItem* item) const {
    if (!item || item->type() != NodeItemType)
        return nullptr;
    TTreeNode* node = static_cast<const TNodeItem*>(item)->Node;
    return node && node->TreeView() == this ? node : nullptr;
}

TTreeNode* TTreeView::Selected() const {
    return NodeFromItem(currentItem());
}

// Asks first, then moves the current item with the approval in place. A refusal leaves the
// selection as it was, and a node of another tree is ignored.
void TTreeView::SetSelected(TTreeNode* node) {
    if (node == Selected() || (node && node->TreeView() != this))
        return;
    // The events may rebuild the tree and free the node.
    const TTreeNodeGuard alive(node);
    if (!AskChange(node) || (node && !alive))
        return;
    // Holding nullptr differs from being empty: it means that clearing the selection was approved.
    FApproved = node;
    if (node) {
        setCurrentItem(node->FItem);
        // OnChange has run inside setCurrentItem and may have freed the node.
        if (alive)
            scrollToItem(node->FItem);
    } else {
        setCurrentItem(nullptr);
    }
    // Drops the approval in case no change signal used it up.
    FApproved.reset();
}

bool TTreeView::CanChange(TTreeNode* Node) {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, Node, allow);
    return allow;
}

void TTreeView::Change(TTreeNode* Node) {
    if (OnChange)
        OnChange(this, Node);
}

bool TTreeView::CanCollapse(TTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, Node, allow);
    return allow;
}

bool TTreeView::AskChange(TTreeNode* node) {
    // Starts as a refusal, so a handler that throws inside the guard counts as having said no.
    bool allow = false;
    RunGuarded([&] { allow = CanChange(node); });
    return allow;
}

bool TTreeView::AskCollapse(TTreeNode* node) {
    bool allow = false;
    RunGuarded([&] { allow = CanCollapse(node); });
    return allow;
}

// Every move of the current item ends here, whatever caused it. Approved moves update both icons
// and raise OnChange; others are asked about first.
void TTreeView::CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (FReverting)
        return;
    TTreeNode* node = NodeFromItem(current);
    TTreeNode* old = NodeFromItem(previous);
    // Qt may pick another current item while one is removed. Its icon is updated, but no event is
    // raised.
    if (FDeleting > 0) {
        if (node)
            node->UpdateIcon();
        return;
    }
    // A change that did not come through a click, a key or SetSelected
    // (type-ahead search, for one) is asked about now and undone if refused.
    if (!FApproved || *FApproved != node) {
        if (!AskChange(node)) {
            // The flag keeps the signal sent by this step back from being taken for a new change.
            FReverting = true;
            setCurrentItem(previous);
            FReverting = false;
            return;
        }
    }
    // Cleared before OnChange runs, so that a selection made by the handler needs an approval of
    // its own.
    FApproved.reset();
    if (old)
        old->UpdateIcon();
    if (node)
        node->UpdateIcon();
    RunGuarded([&] { Change(node); });
}

// Qt reports a collapse only after it has happened, so one made by the user is asked about here
// and opened again if refused.
void TTreeView::ItemCollapsed(QTreeWidgetItem* item) {
    if (FReverting || FDeleting > 0)
        return;
    TTreeNode* node = NodeFromItem(item);
    if (!node || node == FCollapseApproved)
        return;
    if (!AskCollapse(node)) {
        FReverting = true;
        item->setExpanded(true);
        FReverting = false;
    }
}

// Walks up from the selected node, so deleting any of its ancestors clears the selection too.
void TTreeView::ForgetSelection(TTreeNode* node) {
    for (TTreeNode* p = Selected(); p; p = p->Parent()) {
        if (p == node) {
            setCurrentItem(nullptr);
            if (selectionModel())
                selectionModel()->clear();
            return;
        }
    }
}

// True in the one indentation column left of the item, where its expand box is drawn. With an
// indentation of 19 and an item starting at 38, that is x from 19 to 37. Items without children
// have no such area.
bool TTreeView::InDecoration(const QPoint& pos, QTreeWidgetItem* item) const {
    if (!item || item->childCount() == 0)
        return false;
    if (!item->parent() && !rootIsDecorated())
        return false;
    const QRect r = visualItemRect(item);
    return pos.x() < r.left() && pos.x() >= r.left() - indentation();
}

void TTreeView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    FSwallowRelease = false;
    if (InDecoration(pos, item)) {
        // Without buttons there is nothing to click here, so the press is dropped along with its
        // release.
        if (!FShowButtons) {
            FSwallowRelease = true;
            event->accept();
            return;
        }
        QTreeWidget::mousePressEvent(event);
        return;
    }
    TTreeNode* node = NodeFromItem(item);
    if (node && node != Selected()) {
        // Asking before Qt sees the press means that a refused click changes nothing and needs no
        // undoing.
        if (!AskChange(node)) {
            FSwallowRelease = true;
            event->accept();
            return;
        }
        FApproved = node;
    }
    QTreeWidget::mousePressEvent(event);
    // A press that did not move the current item must not leave an approval for a later change.
    FApproved.reset();
}

void TTreeView::mouseReleaseEvent(QMouseEvent* event) {
    // Qt never saw the press that belongs to this release.
    if (FSwallowRelease) {
        FSwallowRelease = false;
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (InDecoration(pos, item) && !FShowButtons) {
        event->accept();
        return;
    }
    // The first press of the double click was refused: this one is a press.
    TTreeNode* node = NodeFromItem(item);
    if (node && node != Selected() && !InDecoration(pos, item)) {
        mousePressEvent(event);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TTreeView::keyPressEvent(QKeyEvent* event) {
    QTreeWidget::keyPressEvent(event);
    // moveCursor may have approved a node during the call; an approval left unused ends with the
    // key press.
    FApproved.reset();
}

void TTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // A right click lands on the viewport, out of the control's own sight.
    if (PopupMenu()) {
        PopupMenuAt(PopupMenu(), this, event->globalPos());
        event->accept();
        return;
    }
    QTreeWidget::contextMenuEvent(event);
}

void TTreeView::focusInEvent(QFocusEvent* event) {
    // Qt makes the first node current when a view without one takes the
    // focus; the class library's tree selects nothing by itself.
    FFocusing = true;
    QTreeWidget::focusInEvent(event);
    FFocusing = false;
}

QModelIndex TTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (FFocusing)
        return QModelIndex();
    const QModelIndex next = QTreeWidget::moveCursor(cursorAction, modifiers);
    TTreeNode* node = NodeFromItem(itemFromIndex(next));
    if (node && node != Selected()) {
        // Returning the present index makes a refused cursor key stay where it is.
        if (!AskChange(node))
            return currentIndex();
        FApproved = node;
    }
    return next;
}

QItemSelectionModel::SelectionFlags TTreeView::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const {
    // The class library's tree always keeps its selected node: Ctrl+click
    // does not deselect it.
    const auto flags = QTreeWidget::selectionCommand(index, event);
    if (flags & QItemSelectionModel::Deselect)
        return QItemSelectionModel::NoUpdate;
    return flags;
}

// Draws the dotted lines and the expand box in the columns left of an item, in place of the
// style's own branches.
void TTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const QTreeWidgetItem* item = itemFromIndex(index);
    const int indent = indentation();
    if (!item || indent <= 0 || rect.width() < indent)
        return;
    painter->save();
    const int midY = rect.top() + rect.height() / 2;
    // The rightmost column belongs to the item itself, the ones to its left
    // to its parents.
    int column = rect.right() + 1 - indent;
    auto hasNext = [](const QTreeWidgetItem* it) {
        const QTreeWidgetItem* parent = it->parent();
        const QTreeWidget* tree = it->treeWidget();
        const int at = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(it))
                              : tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(it));
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        return at + 1 < count;
    };
    // With an indentation of 19 and a rect from 0 to 37, the item's column starts at 19 and its
    // centre is at 28; the parent's column starts at 0, with its line at 9.
    const int midX = column + indent / 2;
    if (FShowLines) {
        QPen pen(palette().color(QPalette::Dark));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        // The first root has nothing above it, so its line starts at the middle of the row.
        const bool first =
            !item->parent() && indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) == 0;
        painter->drawLine(midX, first ? midY : rect.top(), midX,
                          hasNext(item) ? rect.bottom() : midY);
        painter->drawLine(midX, midY, column + indent - 1, midY);
        int x = column - indent;
        for (const QTreeWidgetItem* p = item->parent(); p && x >= rect.left(); p = p->parent()) {
            // An ancestor's line passes through this row only if a later sibling of that ancestor
            // still has to be reached.
            if (hasNext(p))
                painter->drawLine(x + indent / 2, rect.top(), x + indent / 2, rect.bottom());
            x -= indent;
        }
    }
    // Drawn after the lines so that the filled box covers them. The horizontal stroke alone is a
    // minus; a closed item gets the vertical one too, making a plus.
    if (FShowButtons && item->childCount() > 0) {
        const int half = 4;
        const QRect box(midX - half, midY - half, 2 * half, 2 * half);
        painter->setPen(palette().color(QPalette::Dark));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!item->isExpanded())
            painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
    }
    painter->restore();
}

void TTreeView::SetReadOnly(bool value) {
    FReadOnly = value;
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TTreeView::SetShowLines(bool value) {
    FShowLines = value;
    viewport()->update();
}

void TTreeView::SetShowButtons(bool value) {
    FShowButtons = value;
    viewport()->update();
}

void TTreeView::SetImages(TImageList* images) {
    if (!ReplaceImageList(*this, this, FImages, FImagesChanged, images,
                          [this] { UpdateAllIcons(); }))
        return;
    // Removing the images leaves the icon size as it was.
    if (images)
        setIconSize(QSize(images->Width(), images->Height()));
    UpdateAllIcons();
}

void TTreeView::UpdateAllIcons() {
    // The node list is already gone when this is called late in the view's destruction.
    if (!FItems)
        return;
    std::vector<TTreeNode*> stack(FItems->FRoots.begin(), FItems->FRoots.end());
    while (!stack.empty()) {
        TTreeNode* node = stack.back();
        stack.pop_back();
        node->UpdateIcon();
        stack.insert(stack.end(), node->FChildren.begin(), node->FChildren.end());
    }
}

void TTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) {
        QObject::disconnect(FImagesChanged);
        // UpdateIcon reads the view's images, so the pointer is cleared before the icons are
        // renewed.
        FImages = nullptr;
        UpdateAllIcons();
    }
}
