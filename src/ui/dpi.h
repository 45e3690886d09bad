#pragma once
// The DPI a window or a point of the screen is shown at, and the fonts that go with it. The program
// declares itself per-monitor DPI aware, so it sizes its windows in physical pixels itself. The
// functions that tell a monitor's or a window's DPI are looked up at run time: older Windows lack them
// (Windows 8.1 added the monitor's, Windows 10 1607 the window's); before 8.1 there is one DPI for
// the whole system, and failing everything the design DPI, 96, is used.
#include <windows.h>

#include "win32/gdi.h"

namespace ui {

unsigned dpiOfWindow(HWND window);
// The system's DPI (the primary monitor's when the user signed in): a first guess that loads no library.
unsigned systemDpi();
// The DPI of the monitor at a screen position (the primary monitor when none is there).
unsigned dpiAtPoint(POINT point);

// The font Windows uses for message boxes, at the given DPI; an empty font when it cannot be made
// (the control then keeps its default font).
win32::UniqueFont messageFont(unsigned dpi);

// The height of one line of text in `font` as drawn in `window` (null: the screen); 0 when unknown.
int lineHeight(HWND window, HFONT font);

}  // namespace ui
