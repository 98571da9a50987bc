/*
 * Builds a modal window in code and runs it until it is closed, passing each press of the find
 * button to the OnFind handler. The constructor lays the rows out from top to bottom, each placed
 * from the bottom of the one above. Execute blocks in a local event loop that FLoop points to;
 * hiding the window reaches eventFilter, which ends that loop. An OnFind handler can read the text
 * and the scope while the window is still open.
 */
#include "listframe/lwFindDialog.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "lwlib/lwComboBoxValue.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Windows.h"

namespace {

// Dialog units of a font: the average letter width and the letter height.
struct TDialogUnits {
    int X = 1;
    int Y = 1;
    explicit TDialogUnits(const QFont& font) {
        // The sample has 52 letters, so a text 312 pixels wide gives X = 6, and Wide(180) is then
        // 180 * 6 / 4 = 270 pixels.
        const TSize size = GetTextExtentPointA(
            font, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        X = size.cx / 52;
        Y = size.cy;
    }
    int Wide(int n) const { return MulDiv(n, X, 4); }
    int High(int n) const { return MulDiv(n, Y, 8); }
};

int Bottom(const QWidget* w) {
    return w->y() + w->height();
}

} // namespace

TlwFindDialog::TlwFindDialog(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {
    FForm = Create<TForm>(this);
    FForm->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    if (QWidget* main = QApplication::activeWindow(); main && main != FForm)
        FForm->setFont(main->font());
    // Measured after the font is set, because the sizes below derive from it; a later font change
    // would not move the controls.
    const TDialogUnits du(FForm->font());
    FForm->SetCaption(QStringLiteral("查找"));
    const int clientWidth = du.Wide(180);

    auto* findLabel = new TLabel(this);
    findLabel->SetParent(FForm);
    findLabel->SetCaption(QStringLiteral("查找内容"));
    findLabel->move(du.Wide(8), du.High(12));

    FFindEdit = new QLineEdit(FForm);
    FFindEdit->setObjectName(QStringLiteral("FFindEdit"));
    FFindEdit->setMaxLength(255);
    FFindEdit->setGeometry(du.Wide(48), du.High(12) - 4, du.Wide(124),
                           FFindEdit->sizeHint().height());

    auto* scopeLabel = new TLabel(this);
    scopeLabel->SetParent(FForm);
    scopeLabel->SetCaption(QStringLiteral("查找范围"));
    scopeLabel->move(du.Wide(8), Bottom(FFindEdit) + 16);

    FScopeBox = new TlwComboBoxValue(this);
    FScopeBox->SetName(QStringLiteral("FScopeBox"));
    FScopeBox->SetParent(FForm);
    FScopeBox->SetStyle(csDropDownList);
    FScopeBox->SetDropDownCount(24);
    FScopeBox->SetBounds(du.Wide(48), Bottom(FFindEdit) + 12, du.Wide(124),
                         FScopeBox->sizeHint().height());

    const int buttonTop = Bottom(FScopeBox) + 15;
    const int buttonWidth = du.Wide(50);
    const int buttonHeight = du.High(14);
    FFindButton = new QPushButton(QStringLiteral("查找"), FForm);
    FFindButton->setObjectName(QStringLiteral("FindButton"));
    FFindButton->setDefault(true);
    FFindButton->setGeometry(du.Wide(63), buttonTop, buttonWidth, buttonHeight);
    // An exception must not travel through Qt's event dispatch, so the handler runs inside
    // RunGuarded.
    connect(FFindButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { FindButtonClick(this); }); });

    FCancelButton = new QPushButton(QStringLiteral("取消"), FForm);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Enter on the focused cancel button presses it, as in a dialog.
    FCancelButton->setAutoDefault(true);
    FCancelButton->setGeometry(du.Wide(117), buttonTop, buttonWidth, buttonHeight);
    connect(FCancelButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { FForm->Close(); }); });

    FForm->setFixedSize(clientWidth, Bottom(FCancelButton) + 13);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        FForm->move(area.x() + (area.width() - FForm->width()) / 2,
                    area.y() + (area.height() - FForm->height()) / 2);
    }
    FForm->installEventFilter(this);
}

TlwFindDialog::~TlwFindDialog() {
    // When the dialog is destroyed from inside its own loop, Execute is still on the stack. Ending
    // the loop lets it return, and its guard pointer keeps it from touching members that are gone.
    if (FLoop)
        FLoop->quit();
    // The window and its controls go with the owned components, while the
    // dialog (the window's event filter) is still whole.
    DestroyComponents();
}

void TlwFindDialog::AddScopeItem(const QString& Value, const QString& Caption) {
    FScopeBox->AddItemValue(Caption, Value);
}

void TlwFindDialog::SetFindText(const QString& Text) {
    FFindEdit->setText(Text);
}

// Because the fallback empties the find edit, a text set before this call is lost when the value
// is unknown, while one set afterwards stands.
void TlwFindDialog::SetScope(const QString& Value) {
    FScopeBox->SetValue(Value);
    if (FScopeBox->ItemIndex() < 0 && FScopeBox->count() > 0) {
        FScopeBox->SetItemIndex(0);
        FFindEdit->clear();
    }
}

QString TlwFindDialog::GetScope() const {
    return FScopeBox->Value();
}

QString TlwFindDialog::GetFindText() const {
    return FFindEdit->text().trimmed();
}

void TlwFindDialog::Execute() {
    FFindEdit->selectAll();
    FForm->setWindowModality(Qt::ApplicationModal);
    FForm->Show();
    FForm->activateWindow();
    FFindEdit->setFocus();
    QPointer<TlwFindDialog> self(this);
    QEventLoop loop;
    FLoop = &loop;
    // A handler run while the window was shown may have hidden it before FLoop was set. That hide
    // ended no loop, and entering one now would wait for an event that has already passed.
    if (FForm->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The dialog may have been freed while the loop ran. If it lives, FLoop is cleared before
    // Hide, so the Hide event finds no loop to end; Hide itself covers a loop that ended with the
    // window still visible.
    if (self) {
        FLoop = nullptr;
        FForm->Hide();
    }
}

void TlwFindDialog::FindButtonClick(TObject*) {
    if (OnFind)
        OnFind(this);
}

bool TlwFindDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FForm)
        return false;
    switch (event->type()) {
    // The cancel button, Esc and the close box meet here, as each hides the window; the event is
    // not consumed.
    case QEvent::Hide:
        if (FLoop)
            FLoop->quit();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries KeypadModifier, which is masked out so that it
        // counts as a plain Enter. With Ctrl, Shift or Alt held the key passes on.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            mods == Qt::NoModifier) {
            // click() raises the same signal as the mouse, so the key takes the guarded path of
            // the button.
            FFindButton->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            FCancelButton->click();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
