#include "gui_win32/log_window.h"

#include "app/wizard_texts.h"
#include "gui_win32/wide_text.h"
#include "gui_win32/window_class.h"
#include "gui_win32/window_dpi.h"
#include "gui_win32/window_fonts.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovLogWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kLeft = 123, kTop = 167, kWidth = 672, kHeight = 447;

}  // namespace

TForm2::TForm2(TUiThread& Ui, const TWindowFonts& Fonts, int Icon)
    : FUiThread(Ui), FSelf(std::make_shared<TForm2*>(this)) {
    RegisterWindowClass(kClassName, WindowProcOf<TForm2>, Icon);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    FWindow = ::CreateWindowExW(0, kClassName, WideText(kLogWindowCaption).c_str(), kStyle, kLeft,
                                kTop, kWidth, kHeight, nullptr, nullptr, instance, this);
    const UINT dpi = WindowDpi(FWindow);
    ::SetWindowPos(FWindow, nullptr, Scaled(kLeft, dpi), Scaled(kTop, dpi), Scaled(kWidth, dpi),
                   Scaled(kHeight, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    RECT area;
    ::GetClientRect(FWindow, &area);
    // Editable and word-wrapped, without scroll bars or a length limit.
    FMemo = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                                  ES_WANTRETURN | ES_NOHIDESEL,
                              0, 0, area.right, area.bottom, FWindow, nullptr, instance, nullptr);
    ::SendMessageW(FMemo, EM_SETLIMITTEXT, 0, 0);
    ::SendMessageW(FMemo, WM_SETFONT, reinterpret_cast<WPARAM>(Fonts.Plain(dpi)), FALSE);
}

// Must run on the thread that made the window, since DestroyWindow works only there. It also keeps
// the object from vanishing between a closure's check of FSelf and its use.
TForm2::~TForm2() {
    ::DestroyWindow(FWindow);
}

LRESULT TForm2::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_SIZE:
            // FMemo is null until the constructor has made it, and a size message before that has
            // nothing to move.
            if (FMemo) {
                ::MoveWindow(FMemo, 0, 0, LOWORD(L), HIWORD(L), TRUE);
            }
            return 0;
        case WM_SETFOCUS:
            ::SetFocus(FMemo);
            return 0;
        case WM_CLOSE:
            // Only the main window's closing ends the program.
            ::ShowWindow(Window, SW_HIDE);
            return 0;
        default:
            return ::DefWindowProcW(Window, Message, W, L);
    }
}

void TForm2::Show() {
    ::ShowWindow(FWindow, SW_SHOWNORMAL);
    ::BringWindowToTop(FWindow);
    ::SetForegroundWindow(FWindow);
}

void TForm2::LogLine(const std::string& Line) {
    // Posted even from the user interface thread: an earlier line from the worker may
    // still be queued, and it must come first.
    FUiThread.Post([self = std::weak_ptr<TForm2*>(FSelf), text = WideText(Line)] {
        if (const auto alive = self.lock()) {
            (*alive)->AppendIfShowing(text);
        }
    });
}

void TForm2::AppendIfShowing(const std::wstring& Line) {
    // A minimised window still counts as visible, so its lines are kept.
    if (!::IsWindowVisible(FWindow)) {
        return;
    }
    // EM_REPLACESEL overwrites whatever is selected. An empty selection at the end is set first,
    // so that a line neither replaces text the user has marked nor lands at a caret left in the
    // middle.
    const int end = ::GetWindowTextLengthW(FMemo);
    // The break goes in front of the new line, so none trails the last one: "B" after "A" gives
    // "A\r\nB", and an empty memo gets the line alone.
    const std::wstring text = end > 0 ? L"\r\n" + Line : Line;
    ::SendMessageW(FMemo, EM_SETSEL, end, end);
    ::SendMessageW(FMemo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(FMemo, EM_SCROLLCARET, 0, 0);
}

}  // namespace zov
