// A raised panel with a colour and a centred caption, holding other controls: the wizard's
// step panels and the frames around them. What its children report goes on to the parent.
#pragma once

#include <windows.h>

#include <string>

namespace zov {

// Child of Parent at Left, Top, sized Width × Height; the button-face colour.
HWND CreatePanel(HWND Parent, int Left, int Top, int Width, int Height);

// CLR_INVALID for the system's button-face colour.
void SetPanelColour(HWND Panel, COLORREF Colour);
COLORREF PanelColour(HWND Panel);

}  // namespace zov
