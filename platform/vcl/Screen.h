#pragma once
// TScreen: the class library's screen object (global `Screen`), on
// QGuiApplication's primary screen and override cursor.
//
// Cursor takes the class library's cursor numbers (crDefault 0, crHourGlass
// -11, ...). A cursor other than crDefault is shown as Qt's application
// override cursor; setting crDefault again removes it. The screen keeps at
// most one override cursor of its own pushed, so saving and restoring the old
// value (or TScreenCursor) nests without leaking Qt's override stack.
//
// PixelsPerInch is the primary screen's logical DPI; tests may set it to
// check scaling (ScaleBy96 uses it).
//
// The screen also knows every form that exists (Forms), which the
// application's idle step walks.

#include <QObject>
#include <QPointer>
#include <vector>

#include "Component.h"

class TForm;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

class TScreen : public QObject, public TComponent {
    Q_OBJECT
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;
    QObject* AsQObject() override { return this; }

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int dpi) { FPixelsPerInch = dpi > 0 ? dpi : 96; }

    int FormCount() const;
    TForm* Forms(int index) const;
    // The form of the active window, or nullptr.
    TForm* ActiveForm() const;

private:
    friend class TForm;
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);

    TCursor FCursor = crDefault;
    bool FOverridePushed = false;
    int FPixelsPerInch = 96;
    std::vector<TForm*> FForms;
};

extern TScreen* Screen;

// Shows `cursor` on the screen for its lifetime and restores the previous
// cursor on every path out:  TScreenCursor busy(crHourGlass);
class TScreenCursor {
public:
    explicit TScreenCursor(TCursor cursor);
    ~TScreenCursor();
    TScreenCursor(const TScreenCursor&) = delete;
    TScreenCursor& operator=(const TScreenCursor&) = delete;

private:
    TCursor FSaved;
};
