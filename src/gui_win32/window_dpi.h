// The windows are laid out in pixels at 96 dpi; on a screen of more dots per inch every
// length grows with it, as the program declares itself aware of each monitor's DPI.
#pragma once

#include <windows.h>

namespace zov {

inline constexpr UINT kDesignedDpi = 96;

// The DPI of the monitor that Window is on, where the system tells it per window (Windows
// 10 1607 and later); otherwise the screen's.
UINT WindowDpi(HWND Window);

// A length designed at 96 dpi, at Dpi.
inline int Scaled(int Designed, UINT Dpi) {
    return ::MulDiv(Designed, static_cast<int>(Dpi), static_cast<int>(kDesignedDpi));
}

// Window's outer size for a client area of Width × Height designed at 96 dpi, at its DPI.
SIZE ScaledOuterSize(HWND Window, int Width, int Height);

}  // namespace zov
