#pragma once
// Colours as the class library writes them: TColor with red in the lowest
// byte, and system colours (clBtnFace, clWindow, ...) as 0x80000000 plus the
// system colour index, resolved through the application's palette. Fonts are
// QFont; FontFromHeight reads the class library's font Height.

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);
constexpr TColor clHighlight = static_cast<TColor>(0x8000000Du);
constexpr TColor clHighlightText = static_cast<TColor>(0x8000000Eu);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The Qt colour a TColor stands for (system colours from the palette; clNone
// and clDefault give an invalid QColor).
QColor ColorToQColor(TColor color);

// A font given as the class library gives it: a name and a Height in pixels
// (negative: the character height, as form descriptions write it; positive:
// the cell height, taken as the same size; 0: the default size).
QFont FontFromHeight(const QString& name, int height);
// RGB(r, g, b) as the Windows macro builds it.
constexpr TColor RGB(int r, int g, int b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
