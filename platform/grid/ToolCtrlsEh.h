#pragma once
// PaintButtonControlEh: the grid library's painter of the small buttons that
// grid cells show (check boxes), drawn with the application's QStyle
// (QStyle::PE_IndicatorCheckBox) into a device context (a QPainter,
// vcl/Windows.h).
//
// Reproduces the library routine's parameters: the rectangle, the parent
// colour that fills the rectangle behind the box, the button style, which
// button is pressed (0 none), the flat look, the active and enabled states
// and the check-box state (unchecked, checked, greyed).
//
// UseButtonsBitmapCache is the library's switch for caching the painted
// buttons as bitmaps; nothing is cached here, so the switch only keeps its
// value for code that sets it.

#include "vcl/Graphics.h"
#include "vcl/Windows.h"

enum TDrawButtonControlStyleEh {
    bcsCheckboxEh,
    bcsEllipsisEh,
    bcsUpDownEh,
    bcsDropDownEh,
    bcsPlusEh,
    bcsMinusEh
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

void PaintButtonControlEh(HDC DC, const TRect& ARect, TColor ParentColor,
                          TDrawButtonControlStyleEh Style, int DownButton, bool Flat, bool Active,
                          bool Enabled, TCheckBoxState State);

extern bool UseButtonsBitmapCache;
