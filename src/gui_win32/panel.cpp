#include "gui_win32/panel.h"

#include "gui_win32/window_class.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovPanel";
constexpr int kColourSlot = 0;
constexpr int kFontSlot = sizeof(LONG_PTR);

HFONT FontOf(HWND Panel) {
    return reinterpret_cast<HFONT>(::GetWindowLongPtrW(Panel, kFontSlot));
}

void Paint(HWND Panel) {
    PAINTSTRUCT Paint;
    const HDC Dc = ::BeginPaint(Panel, &Paint);
    RECT Area;
    ::GetClientRect(Panel, &Area);
    const COLORREF Colour = PanelColour(Panel);
    const HBRUSH Brush =
        ::CreateSolidBrush(Colour == CLR_INVALID ? ::GetSysColor(COLOR_BTNFACE) : Colour);
    ::FillRect(Dc, &Area, Brush);
    ::DeleteObject(Brush);
    ::DrawEdge(Dc, &Area, BDR_RAISEDINNER, BF_RECT);
    const int Length = ::GetWindowTextLengthW(Panel);
    if (Length > 0) {
        std::wstring Caption(static_cast<std::size_t>(Length) + 1, L'\0');
        ::GetWindowTextW(Panel, Caption.data(), Length + 1);
        const HGDIOBJ Before = FontOf(Panel) ? ::SelectObject(Dc, FontOf(Panel)) : nullptr;
        ::SetBkMode(Dc, TRANSPARENT);
        ::SetTextColor(Dc, ::GetSysColor(COLOR_BTNTEXT));
        ::DrawTextW(Dc, Caption.c_str(), Length, &Area,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (Before) {
            ::SelectObject(Dc, Before);
        }
    }
    ::EndPaint(Panel, &Paint);
}

LRESULT CALLBACK PanelProc(HWND Panel, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_PAINT:
            Paint(Panel);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_SETFONT:
            ::SetWindowLongPtrW(Panel, kFontSlot, static_cast<LONG_PTR>(W));
            if (L) {
                ::InvalidateRect(Panel, nullptr, TRUE);
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(FontOf(Panel));
        case WM_SETTEXT: {
            const LRESULT Done = ::DefWindowProcW(Panel, Message, W, L);
            ::InvalidateRect(Panel, nullptr, TRUE);
            return Done;
        }
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // A panel decides nothing: its controls speak to the window.
            return ::SendMessageW(::GetParent(Panel), Message, W, L);
        default:
            return ::DefWindowProcW(Panel, Message, W, L);
    }
}

}  // namespace

HWND CreatePanel(HWND Parent, int Left, int Top, int Width, int Height) {
    RegisterWindowClass(kClassName, PanelProc, 0, static_cast<int>(2 * sizeof(LONG_PTR)));
    const HWND Panel = ::CreateWindowExW(
        WS_EX_CONTROLPARENT, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, Left, Top,
        Width, Height, Parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(Panel, kColourSlot, static_cast<LONG_PTR>(CLR_INVALID));
    return Panel;
}

void SetPanelColour(HWND Panel, COLORREF Colour) {
    ::SetWindowLongPtrW(Panel, kColourSlot, static_cast<LONG_PTR>(Colour));
    ::InvalidateRect(Panel, nullptr, TRUE);
}

COLORREF PanelColour(HWND Panel) {
    return static_cast<COLORREF>(::GetWindowLongPtrW(Panel, kColourSlot));
}

}  // namespace zov
