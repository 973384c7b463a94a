// A window object behind a window handle: the class's procedure finds the object that the
// creation handed over and lets it handle the message.
#pragma once

#include <windows.h>

namespace zov {

// Registers the class once (a second registration fails harmlessly): the arrow cursor, the
// button-face background, the program's icon resource Icon unless 0, ExtraBytes of the
// window's own.
void RegisterWindowClass(const wchar_t* Name, WNDPROC Procedure, int Icon = 0, int ExtraBytes = 0);

// T has LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM); the object is CreateWindowEx's
// last argument.
template <class T>
LRESULT CALLBACK WindowProcOf(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(L);
        ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (auto* self = reinterpret_cast<T*>(::GetWindowLongPtrW(Window, GWLP_USERDATA))) {
        return self->HandleMessage(Window, Message, W, L);
    }
    return ::DefWindowProcW(Window, Message, W, L);
}

// The outer size of a window with this style whose client area is Width × Height.
SIZE OuterSize(DWORD Style, DWORD ExStyle, int Width, int Height);

}  // namespace zov
