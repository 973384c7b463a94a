#include "gui_win32/window_dpi.h"

#include "gui_win32/window_class.h"

namespace zov {

UINT WindowDpi(HWND Window) {
    // Looked up, not linked: older systems lack the call and would not start the program.
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && Window) {
        if (const UINT dpi = getDpiForWindow(Window)) {
            return dpi;
        }
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignedDpi;
}

SIZE ScaledOuterSize(HWND Window, int Width, int Height) {
    const UINT dpi = WindowDpi(Window);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(Window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(Window, GWL_EXSTYLE));
    return OuterSize(style, exStyle, Scaled(Width, dpi), Scaled(Height, dpi));
}

}  // namespace zov
