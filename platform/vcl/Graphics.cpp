/*
 * Turns the class library's colour and font values into Qt ones. ColorToQColor splits a TColor
 * into its bytes or, when the top bit is set, looks up the low byte in the application's current
 * palette through SystemColor. FontFromHeight stands apart from the colours and uses only the size
 * of a Height, not its sign.
 */
#include "Graphics.h"

#include <QApplication>
#include <QPalette>

namespace {

// The palette colour standing in for a Windows system colour index.
QColor SystemColor(unsigned index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 5: // COLOR_WINDOW
        return palette.color(QPalette::Base);
    case 6:  // COLOR_WINDOWFRAME
    case 16: // COLOR_BTNSHADOW
        return palette.color(QPalette::Dark);
    case 7: // COLOR_MENUTEXT
    case 8: // COLOR_WINDOWTEXT
        return palette.color(QPalette::Text);
    case 13: // COLOR_HIGHLIGHT
        return palette.color(QPalette::Highlight);
    case 14: // COLOR_HIGHLIGHTTEXT
        return palette.color(QPalette::HighlightedText);
    case 17: // COLOR_GRAYTEXT
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // COLOR_BTNTEXT
        return palette.color(QPalette::ButtonText);
    case 20: // COLOR_BTNHIGHLIGHT
        return palette.color(QPalette::Light);
    case 21: // COLOR_3DDKSHADOW
        return palette.color(QPalette::Shadow);
    case 22: // COLOR_3DLIGHT
        return palette.color(QPalette::Midlight);
    case 23: // COLOR_INFOTEXT
        return palette.color(QPalette::ToolTipText);
    case 24: // COLOR_INFOBK
        return palette.color(QPalette::ToolTipBase);
    case 4:  // COLOR_MENU
    case 15: // COLOR_BTNFACE
        return palette.color(QPalette::Button);
    default:
        return palette.color(QPalette::Window);
    }
}

} // namespace

QColor ColorToQColor(TColor color) {
    // Both constants have the top bit clear, so they must be caught before the byte split: clNone
    // would come out white and clDefault black.
    if (color == clNone || color == clDefault)
        return QColor();
    const auto value = static_cast<std::uint32_t>(color);
    // clBtnFace is 0x8000000F: the top bit is set and the low byte is 15, so SystemColor answers
    // the Button colour.
    if (value & 0x80000000u)
        return SystemColor(value & 0xFFu);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QFont FontFromHeight(const QString& name, int height) {
    QFont font(name);
    // Qt accepts only pixel sizes above 0, so a height of 0 leaves the size unset.
    if (height != 0)
        font.setPixelSize(height < 0 ? -height : height);
    return font;
}
