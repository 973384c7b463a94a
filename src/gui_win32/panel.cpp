#include "gui_win32/panel.h"

#include "gui_win32/window_class.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovPanel";
// Byte offsets into the window's extra bytes: where LONG_PTR has 8 bytes, the colour is at 0 and
// the font at 8, which is why CreatePanel asks for 2 * 8 = 16.
constexpr int kColourSlot = 0;
constexpr int kFontSlot = sizeof(LONG_PTR);

HFONT FontOf(HWND Panel) {
    return reinterpret_cast<HFONT>(::GetWindowLongPtrW(Panel, kFontSlot));
}

void Paint(HWND Panel) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(Panel, &paint);
    RECT area;
    ::GetClientRect(Panel, &area);
    const COLORREF colour = PanelColour(Panel);
    const HBRUSH brush =
        ::CreateSolidBrush(colour == CLR_INVALID ? ::GetSysColor(COLOR_BTNFACE) : colour);
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
    ::DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    const int length = ::GetWindowTextLengthW(Panel);
    if (length > 0) {
        // One place more than the length, because GetWindowTextW also writes a terminating null: a
        // caption of 5 letters needs 6.
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        ::GetWindowTextW(Panel, caption.data(), length + 1);
        const HGDIOBJ before = FontOf(Panel) ? ::SelectObject(dc, FontOf(Panel)) : nullptr;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        ::DrawTextW(dc, caption.c_str(), length, &area,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (before) {
            ::SelectObject(dc, before);
        }
    }
    ::EndPaint(Panel, &paint);
}

LRESULT CALLBACK PanelProc(HWND Panel, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_PAINT:
            Paint(Panel);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_SIZE:
            // The caption is centred on the whole width: a new width paints it afresh.
            ::InvalidateRect(Panel, nullptr, FALSE);
            return 0;
        case WM_SETFONT:
            ::SetWindowLongPtrW(Panel, kFontSlot, static_cast<LONG_PTR>(W));
            if (L) {
                ::InvalidateRect(Panel, nullptr, TRUE);
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(FontOf(Panel));
        case WM_SETTEXT: {
            const LRESULT done = ::DefWindowProcW(Panel, Message, W, L);
            ::InvalidateRect(Panel, nullptr, TRUE);
            return done;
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
    // Extra bytes start as zero, which as a COLORREF is black, so CLR_INVALID is stored right
    // after creation.
    const HWND panel = ::CreateWindowExW(
        WS_EX_CONTROLPARENT, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, Left, Top,
        Width, Height, Parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(panel, kColourSlot, static_cast<LONG_PTR>(CLR_INVALID));
    return panel;
}

void SetPanelColour(HWND Panel, COLORREF Colour) {
    ::SetWindowLongPtrW(Panel, kColourSlot, static_cast<LONG_PTR>(Colour));
    ::InvalidateRect(Panel, nullptr, TRUE);
}

COLORREF PanelColour(HWND Panel) {
    return static_cast<COLORREF>(::GetWindowLongPtrW(Panel, kColourSlot));
}

}  // namespace zov
