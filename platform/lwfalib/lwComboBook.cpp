#include "lwComboBook.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

#include "vcl/Application.h"

namespace {

// The list's rows: the style's item with its check box, at least ItemHeight
// tall. (The combo box's own menu-like delegate would mark the current item
// instead of the chosen ones.)
class TBookItemDelegate : public QStyledItemDelegate {
public:
    explicit TBookItemDelegate(TlwComboBook* box) : QStyledItemDelegate(box), FBox(box) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), FBox->ItemHeight()));
        return size;
    }

private:
    TlwComboBook* FBox;
};

} // namespace

template <typename F> void TlwComboBook::Guarded(F&& code) {
    try {
        code();
    } catch (...) {
        HandleCurrentException();
    }
}

TlwComboBook::TlwComboBook(TComponent* AOwner) : QComboBox(nullptr), TControl(AOwner, this) {
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new TBookItemDelegate(this));
    // The combo box's own filters on the list close it on a click or Enter;
    // filters installed later run first, so these see the events before.
    QAbstractItemView* list = view();
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(TlwHostServicesNotifier::Instance(), &TlwHostServicesNotifier::AccountBooksChanged,
            this, [this] { Guarded([this] { Reload(); }); });
    Reload();
}

void TlwComboBook::SetShowEditButton(bool show) {
    FShowEditButton = show;
    update();
}

void TlwComboBook::SetItemHeight(int height) {
    FItemHeight = height;
    if (view())
        view()->doItemsLayout();
}

void TlwComboBook::SetMultiSelect(bool multiSelect) {
    FMultiSelect = multiSelect;
    if (multiSelect)
        return;
    QList<bool> chosen(FChosen.size(), false);
    const auto first = std::find(FChosen.cbegin(), FChosen.cend(), true);
    if (first != FChosen.cend())
        chosen[first - FChosen.cbegin()] = true;
    SetChosen(chosen);
}

QString TlwComboBook::SelectedBooks() const {
    QStringList numbers;
    for (qsizetype i = 0; i < FBooks.size(); ++i)
        if (FChosen.at(i))
            numbers.append(QString::number(FBooks.at(i).Number));
    return numbers.join(QLatin1Char(','));
}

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

unsigned TlwComboBook::GetBookGrant(int number) const {
    for (const TAccountBook& book : FBooks)
        if (book.Number == number)
            return book.Grant;
    return 0;
}

void TlwComboBook::SelectBooks(const QString& books) {
    QList<int> listed;
    for (const QString& part : books.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (ok)
            listed.append(number);
    }

    QList<bool> chosen(FBooks.size(), false);
    for (int number : listed) {
        for (qsizetype i = 0; i < FBooks.size(); ++i) {
            if (FBooks.at(i).Number == number) {
                if (!FMultiSelect) {
                    chosen[i] = true;
                    SetChosen(chosen);
                    return;
                }
                chosen[i] = true;
            }
        }
    }
    SetChosen(chosen);
}

void TlwComboBook::Reload() {
    QList<int> before;
    for (qsizetype i = 0; i < FBooks.size(); ++i)
        if (FChosen.at(i))
            before.append(FBooks.at(i).Number);

    FBooks = HostAccountBooks();
    FChosen = QList<bool>(FBooks.size(), false);
    QList<int> after;
    for (qsizetype i = 0; i < FBooks.size(); ++i) {
        if (before.contains(FBooks.at(i).Number) && (FMultiSelect || after.isEmpty())) {
            FChosen[i] = true;
            after.append(FBooks.at(i).Number);
        }
    }
    RebuildItems();
    update();

    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after)
        Change();
}

QString TlwComboBook::DisplayText() const {
    QStringList texts;
    for (qsizetype i = 0; i < FBooks.size(); ++i)
        if (FChosen.at(i))
            texts.append(itemText(static_cast<int>(i)));
    return texts.join(QLatin1Char(','));
}

void TlwComboBook::Change() {
    if (OnChange)
        OnChange(this);
}

void TlwComboBook::showPopup() {
    const auto first = std::find(FChosen.cbegin(), FChosen.cend(), true);
    const int current = first != FChosen.cend() ? static_cast<int>(first - FChosen.cbegin()) : 0;
    setCurrentIndex(count() > 0 ? current : -1);
    FPressedInList = false;
    QComboBox::showPopup();
    if (count() > 0)
        view()->setCurrentIndex(model()->index(current, modelColumn(), rootModelIndex()));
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
    event->ignore();
}

bool TlwComboBook::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* list = view();
    if (watched == list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            FPressedInList = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonRelease: {
            // A release without a press in the list ends the click that opened
            // it; it chooses nothing.
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool click = FPressedInList && mouse->button() == Qt::LeftButton;
            FPressedInList = false;
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            if (click && index.isValid()) {
                if (FMultiSelect)
                    ToggleByUser(index.row());
                else
                    ChooseByUser(index.row());
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    } else if (watched == list && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int row = list->currentIndex().row();
        switch (keyEvent->key()) {
        case Qt::Key_Space:
            if (row >= 0) {
                if (FMultiSelect)
                    ToggleByUser(row);
                else
                    ChooseByUser(row);
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!FMultiSelect && row >= 0)
                ChooseByUser(row);
            else
                hidePopup();
            return true;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TlwComboBook::SetChosen(const QList<bool>& chosen) {
    if (chosen == FChosen)
        return;
    FChosen = chosen;
    UpdateCheckMarks();
    update();
    Change();
}

void TlwComboBook::ToggleByUser(int row) {
    if (row < 0 || row >= BookCount())
        return;
    QList<bool> chosen = FChosen;
    chosen[row] = !chosen.at(row);
    Guarded([&] { SetChosen(chosen); });
}

void TlwComboBook::ChooseByUser(int row) {
    if (row < 0 || row >= BookCount())
        return;
    QList<bool> chosen(FChosen.size(), false);
    chosen[row] = true;
    hidePopup();
    Guarded([&] { SetChosen(chosen); });
}

void TlwComboBook::RebuildItems() {
    clear();
    for (const TAccountBook& book : FBooks)
        addItem(QStringLiteral("%1_%2").arg(book.Number).arg(book.Name), book.Number);
    setCurrentIndex(-1);
    UpdateCheckMarks();
}

void TlwComboBook::UpdateCheckMarks() {
    for (int i = 0; i < count() && i < FChosen.size(); ++i)
        setItemData(i, FChosen.at(i) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}
