/*
 * Registers window classes with shared defaults and works out outer window sizes from client
 * sizes.
 */
#include "gui_win32/window_class.h"

namespace zov {

void RegisterWindowClass(const wchar_t* Name, WNDPROC Procedure, int Icon, int ExtraBytes) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = Procedure;
    Class.cbWndExtra = ExtraBytes;
    Class.hInstance = instance;
    Class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class brush given as a system colour is the colour's index plus one.
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Class.lpszClassName = Name;
    if (Icon) {
        Class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(Icon));
    }
    ::RegisterClassExW(&Class);
}

SIZE OuterSize(DWORD Style, DWORD ExStyle, int Width, int Height) {
    // The adjusted rectangle's left and top can become negative, so the size is taken as
    // differences.
    RECT area{0, 0, Width, Height};
    ::AdjustWindowRectEx(&area, Style, FALSE, ExStyle);
    return {area.right - area.left, area.bottom - area.top};
}

}  // namespace zov
