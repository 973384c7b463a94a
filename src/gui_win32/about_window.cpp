#include "gui_win32/about_window.h"

#include <commctrl.h>

#include "gui_win32/wide_text.h"
#include "gui_win32/window_class.h"
#include "gui_win32/window_dpi.h"
#include "gui_win32/window_fonts.h"
#include "text/about_lines.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovAboutWindow";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr int kWidth = 563, kHeight = 186;
constexpr COLORREF kSilver = RGB(192, 192, 192);

bool IsButtonUp(UINT Message) {
    return Message == WM_LBUTTONUP || Message == WM_RBUTTONUP || Message == WM_MBUTTONUP;
}

// The second press of a double click arrives as a message of its own instead of a button-down, so
// both kinds count.
bool IsButtonDown(UINT Message) {
    switch (Message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

}  // namespace

TFAbout* TFAbout::Open(const THeaderInfo& Header, const TWindowFonts& Fonts,
                       std::function<void()> Destroyed) {
    return new TFAbout(Header, Fonts, std::move(Destroyed));
}

TFAbout::TFAbout(const THeaderInfo& Header, const TWindowFonts& Fonts,
                 std::function<void()> Destroyed)
    : FHeader(Header), FDestroyed(std::move(Destroyed)), FSilver(::CreateSolidBrush(kSilver)) {
    RegisterWindowClass(kClassName, WindowProcOf<TFAbout>);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    FWindow = ::CreateWindowExW(kExStyle, kClassName, L"", kStyle, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, instance, this);
    // Centred at its designed size grown with the monitor's DPI.
    const UINT dpi = WindowDpi(FWindow);
    const SIZE outer = ScaledOuterSize(FWindow, kWidth, kHeight);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + (work.right - work.left - outer.cx) / 2;
    const int top = work.top + (work.bottom - work.top - outer.cy) / 2;
    ::SetWindowPos(FWindow, nullptr, left, top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT area;
    ::GetClientRect(FWindow, &area);
    FList = ::CreateWindowExW(0, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | LBS_NOSEL | LBS_NOINTEGRALHEIGHT, 0, 0,
                              area.right, area.bottom, FWindow, nullptr, instance, nullptr);
    ::SendMessageW(FList, WM_SETFONT, reinterpret_cast<WPARAM>(Fonts.Bold(dpi)), FALSE);
    ::SetWindowSubclass(FList, ListProc, 0, reinterpret_cast<DWORD_PTR>(this));
    FormShow();
    ::ShowWindow(FWindow, SW_SHOW);
}

TFAbout::~TFAbout() {
    ::DeleteObject(FSilver);
}

void TFAbout::FormShow() {
    ::SendMessageW(FList, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : AboutLines(FHeader)) {
        ::SendMessageW(FList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(line).c_str()));
    }
}

void TFAbout::Close() {
    ::DestroyWindow(FWindow);
}

LRESULT CALLBACK TFAbout::ListProc(HWND List, UINT Message, WPARAM W, LPARAM L, UINT_PTR,
                                   DWORD_PTR Data) {
    auto* self = reinterpret_cast<TFAbout*>(Data);
    if (IsButtonDown(Message)) {
        // The press closes the window, which stays until the button is let go: its release
        // must not reach the window behind (a right button's there opens a menu).
        self->FClosing = true;
        ::SetCapture(List);
        return 0;
    }
    if (self->FClosing && (IsButtonUp(Message) || Message == WM_CAPTURECHANGED)) {
        // Closed once the message has been handled: the list is not destroyed under itself.
        self->FClosing = false;
        if (::GetCapture() == List) {
            ::ReleaseCapture();
        }
        ::PostMessageW(self->FWindow, WM_CLOSE, 0, 0);
        return 0;
    }
    return ::DefSubclassProc(List, Message, W, L);
}

LRESULT TFAbout::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_CTLCOLORLISTBOX: {
            const auto dc = reinterpret_cast<HDC>(W);
            ::SetBkColor(dc, kSilver);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            // The brush fills the list where no text is drawn and SetBkColor fills behind the
            // text, so both use kSilver. FSilver stays owned by this object and must last as long
            // as the list can paint.
            return reinterpret_cast<LRESULT>(FSilver);
        }
        case WM_CLOSE:
            ::DestroyWindow(Window);
            return 0;
        // A parent gets WM_DESTROY before its children are destroyed, so FList still exists and
        // its subclass can be removed.
        case WM_DESTROY:
            ::RemoveWindowSubclass(FList, ListProc, 0);
            if (FDestroyed) {
                FDestroyed();
            }
            return 0;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
            // WM_NCDESTROY is the last message a window gets. The pointer in GWLP_USERDATA is
            // cleared first, and no member may be touched after this line.
            delete this;
            return 0;
        default:
            return ::DefWindowProcW(Window, Message, W, L);
    }
}

}  // namespace zov
