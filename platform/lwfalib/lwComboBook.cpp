/*
 * A combo box for choosing one or several account books from a filtered drop-down list. The books
 * and their chosen flags are two parallel lists, FBooks and FChosen; the combo box's own items
 * mirror them, and a filter proxy stands between those items and the list, so list rows must be
 * mapped back before use. Changes of the choice run through SetChosen or Reload, which refresh the
 * check marks and the shown text. While the list is open the change is held back and announced
 * once after it closes, and only if the chosen numbers differ from those last announced.
 */
#include "lwComboBook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "vcl/Application.h"
#include "vcl/PendingEdits.h"

namespace {

// The list's rows: the style's item with its check box, at least ItemHeight
// tall. (The combo box's own menu-like delegate would mark the current item
// instead of the chosen ones.)
class TBookItemDelegate : public QStyledItemDelegate {
public:
    // The box is kept besides the parent because the row height is read from it at each size
    // query.
    TBookItemDelegate(TlwComboBook* box, QObject* parent)
        : QStyledItemDelegate(parent), FBox(box) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), FBox->ItemHeight()));
        return size;
    }

private:
    TlwComboBook* FBox;
};

// The tool tip's lines hold about this many characters.
constexpr int ToolTipLineLength = 40;

} // namespace

// The drop-down list: a pop-up window with the filter field, the list and
// the two buttons.
class TlwBookPopup : public QFrame {
public:
    // A child window of the box, built once and then shown and hidden. The list and the buttons
    // refuse the focus, so the keyboard stays in the filter field while the mouse is used on them.
    explicit TlwBookPopup(TlwComboBook* box) : QFrame(box, Qt::Popup), FBox(box) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        auto* layout = new QVBoxLayout(this);
        const int margin = ScaleBy96(2);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(margin);

        Filter = new QLineEdit(this);
        Filter->setPlaceholderText(QStringLiteral("输入编号或名称查找"));
        Filter->setClearButtonEnabled(true);
        layout->addWidget(Filter);

        List = new QListView(this);
        List->setFocusPolicy(Qt::NoFocus);
        List->setEditTriggers(QAbstractItemView::NoEditTriggers);
        List->setSelectionMode(QAbstractItemView::SingleSelection);
        // Lets the list measure one row for all of them; PlacePopup relies on the same thing.
        List->setUniformItemSizes(true);
        List->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        List->setTextElideMode(Qt::ElideRight);
        layout->addWidget(List, 1);

        Buttons = new QWidget(this);
        auto* row = new QHBoxLayout(Buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(margin);
        SelectAll = new QPushButton(QStringLiteral("全选"), Buttons);
        SelectNone = new QPushButton(QStringLiteral("全不选"), Buttons);
        for (QPushButton* button : {SelectAll, SelectNone}) {
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addWidget(Buttons);
    }

    QLineEdit* Filter;
    QListView* List;
    QWidget* Buttons;
    QPushButton* SelectAll;
    QPushButton* SelectNone;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // An open pop-up also receives presses made outside it, in its own coordinates, and these
        // close it.
        if (!rect().contains(event->position().toPoint())) {
            // A press on the box closes the list without opening it again.
            const QPoint onBox = FBox->mapFromGlobal(event->globalPosition().toPoint());
            // Qt would otherwise pass the closing press on to the box under the mouse, which would
            // open the list again.
            if (FBox->rect().contains(onBox))
                setAttribute(Qt::WA_NoMouseReplay);
            close();
            return;
        }
        QFrame::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Escape wherever the keyboard is in the pop-up (a pop-up's own
        // Escape would close it and keep the changes).
        if (event->key() == Qt::Key_Escape) {
            FBox->CancelPopup();
            event->accept();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        // The attribute set by a press on the box must not outlast that one closing, or later
        // presses elsewhere would be swallowed.
        setAttribute(Qt::WA_NoMouseReplay, false);
        QFrame::showEvent(event);
    }
    // Choosing, Escape, a press outside and hidePopup all end here, so this is the one place that
    // reports the closing to the box.
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        FBox->PopupClosed();
    }

private:
    TlwComboBook* FBox;
};

TlwComboBook::TlwComboBook(TComponent* AOwner) : QComboBox(nullptr), TControl(AOwner, this) {
    setInsertPolicy(QComboBox::NoInsert);
    // The proxy filters the combo box's own model; the list shows the proxy, so a list row equals
    // a book's row only while no filter hides anything.
    FFilter = new QSortFilterProxyModel(this);
    FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    FFilter->setSourceModel(model());

    FPopup = new TlwBookPopup(this);
    FPopup->Buttons->setVisible(FMultiSelect);
    QListView* list = FPopup->List;
    list->setModel(FFilter);
    list->setItemDelegate(new TBookItemDelegate(this, list));
    // Keys arrive at the list itself but mouse events at its viewport, so both are watched, and
    // the filter field for its keys.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    FPopup->Filter->installEventFilter(this);
    connect(FPopup->Filter, &QLineEdit::textChanged, this,
            [this](const QString& text) { RunGuarded([&] { FilterChanged(text); }); });
    connect(FPopup->SelectAll, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ChooseShown(true); }); });
    connect(FPopup->SelectNone, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ChooseShown(false); }); });

    connect(TlwHostServicesNotifier::Instance(), &TlwHostServicesNotifier::AccountBooksChanged,
            this, [this] { RunGuarded([this] { Reload(); }); });
    Reload();
}

TlwComboBook::~TlwComboBook() {
    // The pop-up goes while the box is whole (hiding it reports to the box),
    // its parts no longer watched.
    disconnect(TlwHostServicesNotifier::Instance(), nullptr, this, nullptr);
    // The pending action holds a pointer to this box and must not run after it is gone.
    RemovePendingEdit(this);
    // FPopup is cleared before the deletion, so PopupOpen answers false from here on. Left to the
    // QWidget base class as an ordinary child, the pop-up would be deleted only after this class's
    // members had gone.
    TlwBookPopup* popup = std::exchange(FPopup, nullptr);
    popup->List->removeEventFilter(this);
    popup->List->viewport()->removeEventFilter(this);
    popup->Filter->removeEventFilter(this);
    delete popup;
}

QWidget* TlwComboBook::Popup() const {
    return FPopup;
}
QLineEdit* TlwComboBook::FilterEdit() const {
    return FPopup->Filter;
}
QListView* TlwComboBook::BookList() const {
    return FPopup->List;
}
QPushButton* TlwComboBook::SelectAllButton() const {
    return FPopup->SelectAll;
}
QPushButton* TlwComboBook::SelectNoneButton() const {
    return FPopup->SelectNone;
}

void TlwComboBook::SetShowEditButton(bool show) {
    FShowEditButton = show;
    update();
}

void TlwComboBook::SetItemHeight(int height) {
    FItemHeight = height;
    // The list asks the delegate for the row sizes again; the new height is a minimum, as the
    // style may ask for more.
    FPopup->List->doItemsLayout();
}

void TlwComboBook::SetMultiSelect(bool multiSelect) {
    FMultiSelect = multiSelect;
    FPopup->Buttons->setVisible(multiSelect);
    if (multiSelect)
        return;
    // Going back to single selection keeps the first chosen book only: flags 0,1,1 become 0,1,0.
    // Switching to multiple selection leaves the choice as it is.
    QList<bool> chosen(FChosen.size(), false);
    const auto first = std::find(FChosen.cbegin(), FChosen.cend(), true);
    if (first != FChosen.cend())
        chosen[first - FChosen.cbegin()] = true;
    SetChosen(chosen);
}

// The numbers come in list order, not sorted as in ChosenNumbers; with nothing chosen the text is
// empty.
QString TlwComboBook::SelectedBooks() const {
    QStringList numbers;
    for (qsizetype i = 0; i < FBooks.size(); ++i)
        if (FChosen.at(i))
            numbers.append(QString::number(FBooks.at(i).Number));
    return numbers.join(QLatin1Char(','));
}

// Gives the rights held in all the chosen books: grants 7 and 5 yield 5. The start value has all
// bits set so that the first book's grant passes unchanged, and the flag turns that start value
// into 0 when nothing is chosen.
unsigned TlwComboBook::SelectedGrant() const {
    unsigned grant = ~0u;
    bool any = false;
    for (qsizetype i = 0; i < FBooks.size(); ++i) {
        if (FChosen.at(i)) {
            grant &= FBooks.at(i).Grant;
            any = true;
        }
    }
    return any ? grant : 0u;
}

// An unknown number answers 0, that is no rights.
unsigned TlwComboBook::GetBookGrant(int number) const {
    for (const TAccountBook& book : FBooks)
        if (book.Number == number)
            return book.Grant;
    return 0;
}

// Replaces the whole choice by the numbers in a comma-separated text. Pieces that are no number or
// name no listed book are skipped, so with books 1 and 3 the text "1, x,3,9" chooses these two.
void TlwComboBook::SelectBooks(const QString& books) {
    QHash<int, qsizetype> rowOf;
    rowOf.reserve(FBooks.size());
    for (qsizetype i = 0; i < FBooks.size(); ++i)
        rowOf.insert(FBooks.at(i).Number, i);

    QList<bool> chosen(FBooks.size(), false);
    for (const QString& part : books.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        const auto row = ok ? rowOf.constFind(number) : rowOf.cend();
        if (row == rowOf.cend())
            continue;
        chosen[*row] = true;
        // In single selection the first number that is found wins; unknown ones before it do not
        // use up the choice.
        if (!FMultiSelect)
            break;
    }
    SetChosen(chosen);
}

void TlwComboBook::Reload() {
    // Closing first keeps the list from showing rows while they are replaced.
    if (PopupOpen())
        FPopup->hide();
    // The choice is carried over by book number, since the new list may hold the same books at
    // other rows.
    QList<int> before = ChosenNumbers();

    FBooks = HostAccountBooks();
    FChosen = QList<bool>(FBooks.size(), false);
    bool any = false;
    for (qsizetype i = 0; i < FBooks.size(); ++i) {
        // The binary search needs the sorted order that ChosenNumbers gives. In single selection
        // one match at most is taken.
        if (std::binary_search(before.cbegin(), before.cend(), FBooks.at(i).Number) &&
            (FMultiSelect || !any)) {
            FChosen[i] = true;
            any = true;
        }
    }
    RebuildItems();
    update();
    // Reports a change only if a chosen book has disappeared; a mere reordering leaves the sorted
    // numbers equal.
    Announce();
}

// Sorted so that Announce can compare two choices regardless of the list's order.
QList<int> TlwComboBook::ChosenNumbers() const {
    QList<int> numbers;
    for (qsizetype i = 0; i < FBooks.size() && i < FChosen.size(); ++i)
        if (FChosen.at(i))
            numbers.append(FBooks.at(i).Number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void TlwComboBook::Change() {
    if (OnChange)
        OnChange(this);
}

void TlwComboBook::Announce() {
    // A closing leaves two calls waiting, the pending edit and the queued one. Whichever comes
    // first takes the pending edit away and announces; a later one finds the numbers equal and
    // returns.
    RemovePendingEdit(this);
    QList<int> now = ChosenNumbers();
    if (now == FAnnounced)
        return;
    // Stored before Change, so a handler that calls back into the box does not set off the same
    // announcement again.
    FAnnounced = std::move(now);
    Change();
}

bool TlwComboBook::PopupOpen() const {
    // FPopup is null once the destructor has taken it.
    return FPopup && FPopup->isVisible();
}

void TlwComboBook::PopupClosed() {
    // Qt is still closing the pop-up here; the change (and the query it
    // starts) runs once that is done, or before an action that comes first
    // (the click outside that closed the list may be one on a tool button).
    AddPendingEdit(this, [this] { Announce(); });
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded([this] { Announce(); }); }, Qt::QueuedConnection);
}

void TlwComboBook::showPopup() {
    if (PopupOpen())
        return;
    FPressedInList = false;
    // The state that CancelPopup returns to.
    FChosenAtOpen = FChosen;
    // Clearing the field would otherwise run FilterChanged; the filter is reset directly below
    // instead.
    FPopup->Filter->blockSignals(true);
    FPopup->Filter->clear();
    FPopup->Filter->blockSignals(false);
    FFilter->setFilterFixedString(QString());
    PlacePopup();
    FPopup->show();
    FPopup->Filter->setFocus(Qt::PopupFocusReason);
    const auto first = std::find(FChosen.cbegin(), FChosen.cend(), true);
    const int current = first != FChosen.cend() ? static_cast<int>(first - FChosen.cbegin()) : 0;
    if (count() > 0) {
        // `current` is a row of the books, so it has to be mapped to the list's row. The first
        // chosen book is brought to the middle, or the first row without a choice.
        const QModelIndex index = FFilter->mapFromSource(model()->index(current, 0));
        FPopup->List->setCurrentIndex(index);
        FPopup->List->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
}

void TlwComboBook::hidePopup() {
    if (PopupOpen())
        FPopup->hide();
}

void TlwComboBook::CancelPopup() {
    if (!PopupOpen())
        return;
    // Done while the list is still open, so SetChosen announces nothing. The closing then finds
    // the numbers last announced, and a cancelled choice causes no change event. The flags are put
    // back only if they still fit the list's length.
    if (FChosenAtOpen.size() == FChosen.size())
        SetChosen(FChosenAtOpen);
    hidePopup();
}

// Sizes the pop-up for its content, picks the side of the box and keeps it on the screen. It has
// to run before the pop-up is shown and with the filter reset, as in showPopup.
void TlwComboBook::PlacePopup() {
    QListView* list = FPopup->List;
    // Sizes as the shown pop-up will have them (its font and style).
    FPopup->ensurePolished();
    list->ensurePolished();
    const QRect screenRect = screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600);
    // The list's rows are all alike.
    const int hint = list->sizeHintForRow(0);
    // An empty list has no row to measure and gives -1; the item height or the font's height
    // stands in.
    const int rowHeight = hint > 0 ? hint : std::max(FItemHeight, fontMetrics().height());
    // An empty list still gets the room of one row.
    const int rows = std::clamp(count(), 1, DropDownRows);
    const int frame = 2 * list->frameWidth();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int check = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    const QMargins margins = FPopup->layout()->contentsMargins();
    const int spacing = FPopup->layout()->spacing();
    int height = margins.top() + margins.bottom() + FPopup->Filter->sizeHint().height() + spacing +
                 rows * rowHeight + frame + 2 * FPopup->lineWidth();
    if (FMultiSelect)
        height += spacing + FPopup->Buttons->sizeHint().height();
    int width = std::max({this->width(), FWidestItem + check + scrollBar + frame + ScaleBy96(16),
                          FPopup->Buttons->sizeHint().width() + margins.left() + margins.right()});
    width = std::min(width, screenRect.width());

    // Below the box, or above it where there is more room; never taller
    // than the room on that side (the list then scrolls).
    const QPoint below = mapToGlobal(QPoint(0, this->height()));
    const QPoint above = mapToGlobal(QPoint(0, 0));
    // QRect::bottom() is the last pixel inside, hence the 1: on a screen 1080 high with the box
    // ending at 800, 280 pixels remain below.
    const int roomBelow = screenRect.bottom() + 1 - below.y();
    const int roomAbove = above.y() - screenRect.top();
    // For a height of 300 with 200 below and 700 above the list opens upwards at full height; a
    // height of 900 would go up as well, cut to 700.
    const bool down = height <= roomBelow || roomBelow >= roomAbove;
    // Three rows stay visible even where the chosen side has less room; the clamps below then push
    // the pop-up back onto the screen.
    height = std::min(height, std::max(down ? roomBelow : roomAbove, rowHeight * 3));
    height = std::min(height, screenRect.height());
    // The width and height were limited to the screen before, which keeps the upper bound from
    // falling below the lower one, as std::clamp requires.
    int x = std::clamp(below.x(), screenRect.left(), screenRect.right() + 1 - width);
    int y = down ? below.y() : above.y() - height;
    y = std::clamp(y, screenRect.top(), screenRect.bottom() + 1 - height);
    FPopup->setGeometry(x, y, width, height);
}

void TlwComboBook::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    if (!FShowEditButton) {
        // Without the button the box looks like an edit field holding the
        // texts (styles draw the combo box's frame and button as one piece).
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        painter.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
        const QRect field = style()
                                ->subElementRect(QStyle::SE_LineEditContents, &frame, this)
                                .adjusted(2, 0, -2, 0);
        const QString text =
            fontMetrics().elidedText(DisplayText(), Qt::ElideRight, std::max(0, field.width()));
        style()->drawItemText(&painter, field, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), text, QPalette::Text);
        return;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Qt's current item is kept at none, so the option carries no usable text; the summary of the
    // chosen books takes its place, shortened to the field.
    option.currentIcon = QIcon();
    option.currentText =
        fontMetrics().elidedText(DisplayText(), Qt::ElideRight, std::max(0, field.width() - 2));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TlwComboBook::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (key == Qt::Key_F4 || (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier) ||
        (alt && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        showPopup();
        event->accept();
        return;
    }
    // In single selection the plain arrows step through the books without opening the list. Of
    // three books with the last chosen, Down computes 3, is held at 2 and changes nothing; without
    // a choice both keys take the first.
    if (!FMultiSelect && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Up || key == Qt::Key_Down) && !FBooks.isEmpty()) {
        const auto first = std::find(FChosen.cbegin(), FChosen.cend(), true);
        int row = 0;
        if (first != FChosen.cend()) {
            row = static_cast<int>(first - FChosen.cbegin()) + (key == Qt::Key_Down ? 1 : -1);
            row = std::clamp(row, 0, BookCount() - 1);
        }
        ChooseByUser(row);
        event->accept();
        return;
    }
    // Everything else goes to the parent, as a plain widget's keys do; the
    // combo box's own handling would move its current item.
    QWidget::keyPressEvent(event);
}

void TlwComboBook::wheelEvent(QWheelEvent* event) {
    // Leaves the wheel to the parent, so scrolling a form over the box does not change the choice.
    event->ignore();
}

// Handles the keys and mouse of the list and the filter field; returning true keeps an event from
// the widget it was meant for.
bool TlwComboBook::eventFilter(QObject* watched, QEvent* event) {
    QListView* list = FPopup ? FPopup->List : nullptr;
    if (!list)
        return QComboBox::eventFilter(watched, event);
    if (watched == list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            FPressedInList = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // The list's own press handling is skipped; the choice is made on release.
            return true;
        case QEvent::MouseButtonRelease: {
            // A release without a press in the list ends the click that opened
            // it; it chooses nothing.
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool click = FPressedInList && mouse->button() == Qt::LeftButton;
            FPressedInList = false;
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            if (click && index.isValid()) {
                list->setCurrentIndex(index);
                if (FMultiSelect)
                    ToggleByUser(SourceRow(index.row()));
                else
                    ChooseByUser(SourceRow(index.row()));
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // In a double click the first release chooses and clears FPressedInList. As this event
            // does not set it again, the second release does nothing, and a check mark toggles
            // once, not twice.
            return true;
        default:
            break;
        }
    } else if ((watched == list || watched == FPopup->Filter) &&
               event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // A row of the filtered list, -1 when none is current.
        const int row = list->currentIndex().row();
        switch (keyEvent->key()) {
        case Qt::Key_Space:
            if (row >= 0) {
                if (FMultiSelect)
                    ToggleByUser(SourceRow(row));
                else
                    ChooseByUser(SourceRow(row));
            }
            // The space bar is used up even without a current row, so it does not get into the
            // filter text.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Single selection: the current row, else the first match.
            const int chosen =
                row >= 0 || FPopup->Filter->text().isEmpty() || FFilter->rowCount() == 0 ? row : 0;
            if (!FMultiSelect && chosen >= 0)
                ChooseByUser(SourceRow(chosen));
            else
                hidePopup();
            return true;
        }
        case Qt::Key_Escape:
            CancelPopup();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (watched == FPopup->Filter) {
                // The focus stays in the filter field while the list moves its current row. The
                // sent event passes through this filter again, now with the list as its target,
                // and goes on to the list's own handling.
                QApplication::sendEvent(list, event);
                return true;
            }
            break;
        default:
            // Typed text filters, wherever the keyboard is in the list.
            if (watched == list && !keyEvent->text().isEmpty() &&
                keyEvent->text().at(0).isPrint() &&
                !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // Moves the focus and sends the same key on, so that the first typed character is
                // not lost.
                FPopup->Filter->setFocus(Qt::OtherFocusReason);
                QApplication::sendEvent(FPopup->Filter, event);
                return true;
            }
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// An invalid list row gives -1, which the callers turn away with their range checks.
int TlwComboBook::SourceRow(int listRow) const {
    return FFilter->mapToSource(FFilter->index(listRow, 0)).row();
}

// Filtering changes what is shown, not what is chosen: hidden books keep their marks.
void TlwComboBook::FilterChanged(const QString& text) {
    FFilter->setFilterFixedString(text);
    // No current row: the first Down goes to the first match.
    FPopup->List->setCurrentIndex(QModelIndex());
    FPopup->List->scrollToTop();
}

void TlwComboBook::SetChosen(const QList<bool>& chosen) {
    if (chosen == FChosen)
        return;
    // The old flags let UpdateCheckMarks touch only the items that changed.
    const QList<bool> before = FChosen;
    FChosen = chosen;
    UpdateCheckMarks(&before);
    update();
    // With the list open the announcement waits for the closing, so several toggles lead to one
    // change event.
    if (!PopupOpen())
        Announce();
}

void TlwComboBook::ToggleByUser(int row) {
    if (row < 0 || row >= BookCount())
        return;
    QList<bool> chosen = FChosen;
    chosen[row] = !chosen.at(row);
    RunGuarded([&] { SetChosen(chosen); });
}

// With the list open the closing announces the new choice; with it closed, as for the arrow keys
// on the box, SetChosen does so itself and hidePopup has no effect.
void TlwComboBook::ChooseByUser(int row) {
    if (row < 0 || row >= BookCount())
        return;
    QList<bool> chosen(FChosen.size(), false);
    chosen[row] = true;
    RunGuarded([&] {
        SetChosen(chosen);
        hidePopup();
    });
}

// Acts on the rows that pass the filter and leaves the others alone: with 3 of 10 books shown, the
// button marks or clears those 3. The flags are gathered in a copy and set in one go.
void TlwComboBook::ChooseShown(bool choose) {
    if (!FMultiSelect)
        return;
    QList<bool> chosen = FChosen;
    const int shown = FFilter->rowCount();
    for (int r = 0; r < shown; ++r) {
        const int source = SourceRow(r);
        if (source >= 0 && source < chosen.size())
            chosen[source] = choose;
    }
    SetChosen(chosen);
}

void TlwComboBook::RebuildItems() {
    // The filter model follows the rebuilt items at once, not item by item.
    FFilter->setSourceModel(nullptr);
    clear();
    const QFontMetrics metrics(FPopup->List->font());
    // Measured in the list's font for PlacePopup, so that opening does not need to measure all the
    // items.
    FWidestItem = 0;
    for (const TAccountBook& book : FBooks) {
        const QString text = QStringLiteral("%1_%2").arg(book.Number).arg(book.Name);
        addItem(text, book.Number);
        FWidestItem = std::max(FWidestItem, metrics.horizontalAdvance(text));
    }
    // Adding to an empty combo box makes the first item current, which would suggest a choice
    // nobody made.
    setCurrentIndex(-1);
    UpdateCheckMarks();
    FFilter->setSourceModel(model());
}

// Brings the items' check states, the box's text and the tool tip in line with FChosen. Without
// `before` all items are written, as is needed after a rebuild.
void TlwComboBook::UpdateCheckMarks(const QList<bool>* before) {
    for (int i = 0; i < count() && i < FChosen.size(); ++i)
        if (!before || i >= before->size() || before->at(i) != FChosen.at(i))
            setItemData(i, FChosen.at(i) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);

    QStringList texts;
    for (int i = 0; i < count() && i < FChosen.size(); ++i)
        if (FChosen.at(i))
            texts.append(itemText(i));
    // One chosen book shows its own text, several show their count and the joined texts, none
    // shows nothing.
    if (texts.size() > 1)
        FDisplayText = QStringLiteral("已选 %1 个账套：%2")
                           .arg(texts.size())
                           .arg(texts.join(QLatin1Char(',')));
    else
        FDisplayText = texts.isEmpty() ? QString() : texts.front();

    // The first chosen account sets, a few to a line; the names as plain
    // text.
    QString tip;
    if (!texts.isEmpty()) {
        tip = QStringLiteral("<p style=\"white-space:pre\">%1")
                  .arg(QStringLiteral("已选 %1 个账套：").arg(texts.size()).toHtmlEscaped());
        // Starts as a full line, so the first name opens a new line under the heading. With names
        // of 15 characters the count runs 16, then 32, and the third name would reach 47, over 40,
        // so it starts the next line.
        int line = ToolTipLineLength;
        const qsizetype named = std::min<qsizetype>(texts.size(), ToolTipNames);
        for (qsizetype i = 0; i < named; ++i) {
            if (line + texts.at(i).size() > ToolTipLineLength) {
                tip += QStringLiteral("<br>");
                line = 0;
            } else {
                tip += QStringLiteral("，");
            }
            // The tip is rich text, so characters such as < in a book's name have to be escaped to
            // appear as typed.
            tip += texts.at(i).toHtmlEscaped();
            line += static_cast<int>(texts.at(i).size()) + 1;
        }
        // Names beyond ToolTipNames are not listed; the last line gives the total instead.
        if (named < texts.size())
            tip += QStringLiteral("<br>…等 %1 个账套").arg(texts.size());
        tip += QStringLiteral("</p>");
    }
    setToolTip(tip);
}
