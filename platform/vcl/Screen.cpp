/*
 * Implements the screen object: its cursor, its DPI and the list of forms. A cursor request goes
 * from TScreenCursor or a caller to SetCursor, which compares it with FCursor and then pushes,
 * changes or pops one Qt override cursor. TForm, a friend, enters and removes forms in the list
 * that Forms and ActiveForm read.
 */
#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "Forms.h"

TScreen* Screen = nullptr;

namespace {

Qt::CursorShape CursorShape(TCursor cursor) {
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
    case crHSplit:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    // crDefault, crArrow and numbers not listed above show as the arrow.
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    if (QScreen* primary = QGuiApplication::primaryScreen())
        FPixelsPerInch = static_cast<int>(std::lround(primary->logicalDotsPerInch()));
    // Covers a missing primary screen as well as a reported DPI that rounds to 0, so code that
    // scales by this value gets a positive number.
    if (FPixelsPerInch <= 0)
        FPixelsPerInch = 96;
}

TScreen::~TScreen() {
    if (FOverridePushed)
        QApplication::restoreOverrideCursor();
    if (Screen == this)
        Screen = nullptr;
}

// FOverridePushed tells whether Qt's stack holds an entry of this screen. Going crHourGlass,
// crCross, crDefault pushes once, changes that entry, then pops it, so a single restore is enough
// however many cursors came between.
void TScreen::SetCursor(TCursor cursor) {
    if (cursor == FCursor)
        return;
    FCursor = cursor;
    if (cursor == crDefault) {
        if (FOverridePushed) {
            FOverridePushed = false;
            QApplication::restoreOverrideCursor();
        }
    } else if (FOverridePushed) {
        QApplication::changeOverrideCursor(QCursor(CursorShape(cursor)));
    } else {
        FOverridePushed = true;
        QApplication::setOverrideCursor(QCursor(CursorShape(cursor)));
    }
}

int TScreen::FormCount() const {
    return static_cast<int>(FForms.size());
}

TForm* TScreen::Forms(int index) const {
    if (index < 0 || index >= FormCount())
        return nullptr;
    return FForms[static_cast<std::size_t>(index)];
}

TForm* TScreen::ActiveForm() const {
    QWidget* active = QApplication::activeWindow();
    for (TForm* form : FForms)
        if (static_cast<QWidget*>(form) == active)
            return form;
    return nullptr;
}

// The list holds bare pointers, so a form has to be taken out with RemoveForm before it is
// destroyed; ActiveForm converts each pointer it visits.
void TScreen::AddForm(TForm* form) {
    FForms.push_back(form);
}

void TScreen::RemoveForm(TForm* form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
}

// Guards have to end in reverse order of creation. An outer crHourGlass saves 0; an inner
// crSQLWait saves -11 and puts -11 back, then the outer one puts back 0.
TScreenCursor::TScreenCursor(TCursor cursor) : FSaved(Screen ? Screen->Cursor() : crDefault) {
    if (Screen)
        Screen->SetCursor(cursor);
}

TScreenCursor::~TScreenCursor() {
    if (Screen)
        Screen->SetCursor(FSaved);
}
