#include "gui_win32/main_window.h"

#include <commctrl.h>

#include <algorithm>

#include "app/version_text.h"
#include "app/wizard_texts.h"
#include "app/wizard_view.h"
#include "gui_win32/board_picture.h"
#include "gui_win32/panel.h"
#include "gui_win32/resource_ids.h"
#include "gui_win32/wide_text.h"
#include "gui_win32/window_class.h"
#include "gui_win32/window_dpi.h"
#include "resources/default_image.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovWizard";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The designed client area and its parts, in pixels at 96 dpi.
constexpr int kClientWidth = 434, kClientHeight = 468;
// A pitch of 35 leaves 2 pixels between steps 33 high. The first step starts at 1, the second at
// 36, and a sixth would end at 1 + 175 + 33 = 209, the height of the panel.
constexpr int kStepsHeight = 209, kStepHeight = 33, kStepPitch = 35;
constexpr int kButtonsHeight = 32, kButtonWidth = 75, kButtonHeight = 25, kButtonTop = 4;
constexpr int kComboWidth = 70, kComboTop = 6, kComboRightGap = 3, kComboListHeight = 200;
constexpr int kBarHeight = 8;

enum : int { kIdNext = 101, kIdStop, kIdLog, kIdInfo, kIdPort };
constexpr UINT_PTR kTimerId = 1;
constexpr auto kTimerInterval = static_cast<UINT>(kWizardTimerPeriod.count());

constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

COLORREF ColourOf(TPanelColour Colour) {
    switch (Colour) {
        case TPanelColour::Lit:
            return kLime;
        case TPanelColour::Failed:
            return kRed;
        case TPanelColour::Neutral:
            break;
    }
    // CLR_INVALID stands for no colour of its own. The constructor gives it to each step, so
    // Neutral takes a panel back to its first look.
    return CLR_INVALID;
}

HWND CreateButton(HWND Parent, int Id) {
    return ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                             0, 0, 0, 0, Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

std::wstring WindowText(HWND Window) {
    const int length = ::GetWindowTextLengthW(Window);
    // GetWindowTextW also writes a closing null, so the buffer is one longer than the text and is
    // cut afterwards: 4 characters take a buffer of 5. An empty text takes 1 and comes back empty.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(Window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

TForm1::TForm1(TWin32Dialogs& Dialogs, const TWindowFonts& Fonts,
               const std::vector<std::string>& Arguments)
    : FDialogs(Dialogs), FFonts(Fonts) {
    RegisterWindowClass(kClassName, WindowProcOf<TForm1>, ZOV_ICON_PROGRAM);
    const SIZE designed = OuterSize(kStyle, 0, kClientWidth, kClientHeight);
    FWindow =
        ::CreateWindowExW(0, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, designed.cx,
                          designed.cy, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    // The place is the system's; the size is the design's at the monitor's DPI.
    FDpi = WindowDpi(FWindow);
    const SIZE outer = ScaledOuterSize(FWindow, kClientWidth, kClientHeight);
    ::SetWindowPos(FWindow, nullptr, 0, 0, outer.cx, outer.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CreateControls();
    for (HWND step : FSteps) {
        SetPanelColour(step, CLR_INVALID);
    }
    FormCreate(Arguments);
    ::SetTimer(FWindow, kTimerId, kTimerInterval, nullptr);
    FTimerRunning = true;
}

TForm1::~TForm1() {
    Shutdown();
    // Close destroys the about window at once, and its callback writes FAbout through this, so it
    // has to happen while the object still exists.
    if (FAbout) {
        FAbout->Close();
    }
    ::DestroyWindow(FWindow);
}

void TForm1::CreateControls() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Made at no size: Layout places them all, at the window's DPI.
    Panel1 = CreatePanel(FWindow, 0, 0, 0, 0);
    for (auto& step : FSteps) {
        step = CreatePanel(Panel1, 0, 0, 0, 0);
    }
    ComboBox1 = ::CreateWindowExW(
        0, WC_COMBOBOXW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0,
        kComboWidth, kComboListHeight, Panel(TStepPanel::RS232),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdPort)), instance, nullptr);
    ::EnableWindow(ComboBox1, FALSE);
    // The whole port name as a tip: the box is narrower than some names.
    FPortTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 FWindow, nullptr, instance, nullptr);
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    ::GetComboBoxInfo(ComboBox1, &parts);
    for (HWND part : {ComboBox1, parts.hwndItem}) {
        TOOLINFOW tip{};
        tip.cbSize = sizeof tip;
        tip.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tip.hwnd = FWindow;
        tip.uId = reinterpret_cast<UINT_PTR>(part);
        tip.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(FPortTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tip));
    }
    Bar = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 0, 0, Panel(TStepPanel::Prog),
                            nullptr, instance, nullptr);
    Image1 = CreateBoardPicture(FWindow, ZOV_BITMAP_BOARD, 0, 0, 0, 0);
    PanelDolny = CreatePanel(FWindow, 0, 0, 0, 0);
    // Made in the keyboard's order: Next, Info, Log, Stop.
    ButDalej = CreateButton(PanelDolny, kIdNext);
    ButInfo = CreateButton(PanelDolny, kIdInfo);
    Button1 = CreateButton(PanelDolny, kIdLog);
    ButStop = CreateButton(PanelDolny, kIdStop);
    SetFonts();
    RECT area;
    ::GetClientRect(FWindow, &area);
    Layout(area.right, area.bottom);
}

void TForm1::SetFonts() {
    for (HWND step : FSteps) {
        ::SendMessageW(step, WM_SETFONT, reinterpret_cast<WPARAM>(FFonts.Bold(FDpi)), TRUE);
    }
    for (HWND control : {ComboBox1, ButDalej, ButInfo, Button1, ButStop}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFonts.Plain(FDpi)), TRUE);
    }
}

int TForm1::Px(int Designed) const {
    return Scaled(Designed, FDpi);
}

void TForm1::Layout(int Width, int Height) {
    // The picture takes up any change of height; the right-hand controls keep their
    // distance from the right edge. Every designed length grows with the DPI.
    const int steps = Px(kStepsHeight), buttons = Px(kButtonsHeight);
    const int stepHeight = Px(kStepHeight);
    ::MoveWindow(Panel1, 0, 0, Width, steps, TRUE);
    for (std::size_t step = 0; step < FSteps.size(); ++step) {
        ::MoveWindow(FSteps[step], Px(1), Px(1 + kStepPitch * static_cast<int>(step)),
                     Width - Px(2), stepHeight, TRUE);
    }
    ::MoveWindow(ComboBox1, Width - Px(2 + kComboRightGap + kComboWidth), Px(kComboTop),
                 Px(kComboWidth), Px(kComboListHeight), TRUE);
    ::MoveWindow(Bar, Px(1), stepHeight - Px(1 + kBarHeight), Width - Px(4), Px(kBarHeight), TRUE);
    ::MoveWindow(Image1, 0, steps, Width, std::max(0, Height - steps - buttons), TRUE);
    ::MoveWindow(PanelDolny, 0, std::max(steps, Height - buttons), Width, buttons, TRUE);
    const int buttonTop = Px(kButtonTop), buttonWidth = Px(kButtonWidth);
    const int buttonHeight = Px(kButtonHeight);
    ::MoveWindow(ButDalej, Px(2), buttonTop, buttonWidth, buttonHeight, TRUE);
    ::MoveWindow(ButStop, Px(82), buttonTop, buttonWidth, buttonHeight, TRUE);
    ::MoveWindow(Button1, Width - Px(224), buttonTop, buttonWidth, buttonHeight, TRUE);
    ::MoveWindow(ButInfo, Width - Px(78), buttonTop, buttonWidth, buttonHeight, TRUE);
}

void TForm1::FormCreate(const std::vector<std::string>& Arguments) {
    SetCaptions();
    ::SetWindowTextW(ComboBox1, WideText(kNoPortText).c_str());
    FStartup = std::make_unique<TWizardStartup>(FDialogs, DefaultImage(), Arguments);
    if (FStartup->Verdict() == TStartupVerdict::ReadError) {
        // No run can start: the window says so by its buttons.
        ShowNoRun(*this);
        return;
    }
    if (!FStartup->Title().empty()) {
        ::SetWindowTextW(FWindow, WideText(FStartup->Title()).c_str());
    }
}

TRunImage TForm1::Image() const {
    return FStartup->Image();
}

// Both objects are kept by address and not owned. Driver must last until Shutdown, and Form2 for
// as long as the log button can be clicked.
void TForm1::AttachRun(TRunDriver& Driver, TForm2& Form2) {
    FDriver = &Driver;
    FForm2 = &Form2;
    FDriver->FillPortList();
}

// May be called more than once, and the destructor calls it again. Clearing FTimerRunning also
// keeps a Timer1Timer that is still in its tick from setting the timer anew.
void TForm1::Shutdown() {
    if (FTimerRunning) {
        ::KillTimer(FWindow, kTimerId);
        FTimerRunning = false;
    }
    // Clicks served while the worker is waited for reach no driver.
    FDriver = nullptr;
}

void TForm1::Show() {
    ::ShowWindow(FWindow, SW_SHOWNORMAL);
    ::UpdateWindow(FWindow);
    FFocused = ButDalej;
    ::SetFocus(ButDalej);
}

void TForm1::SetCaptions() {
    ::SetWindowTextW(FWindow, WideText(kTitleBase).c_str());
    for (std::size_t step = 0; step < FSteps.size(); ++step) {
        ::SetWindowTextW(FSteps[step], WideText(kStepTexts[step]).c_str());
    }
    ::SetWindowTextW(ButDalej, WideText(kNextCaption).c_str());
    ::SetWindowTextW(ButInfo, WideText(kInfoCaption).c_str());
    ::SetWindowTextW(Button1, WideText(kLogCaption).c_str());
    ::SetWindowTextW(ButStop, WideText(kStopCaption).c_str());
}

// Meant for each message before it is dispatched; true means it has been used up and must not be
// dispatched as well. Enter on a focused, enabled button becomes a click here. Other keys, such as
// Tab, are left to IsDialogMessageW.
bool TForm1::PreTranslate(MSG& Message) {
    if (Message.message == WM_KEYDOWN && Message.wParam == VK_RETURN) {
        const HWND focused = ::GetFocus();
        for (HWND button : {ButDalej, ButStop, Button1, ButInfo}) {
            if (focused == button && ::IsWindowEnabled(button)) {
                ::SendMessageW(button, BM_CLICK, 0, 0);
                return true;
            }
        }
    }
    return ::IsDialogMessageW(FWindow, &Message);
}

LRESULT TForm1::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_COMMAND:
            Command(LOWORD(W), HIWORD(W));
            return 0;
        case WM_NOTIFY: {
            auto* tip = reinterpret_cast<NMTTDISPINFOW*>(L);
            if (tip->hdr.hwndFrom == FPortTip && tip->hdr.code == TTN_GETDISPINFOW) {
                static_assert(sizeof tip->szText >= 80);
                const std::wstring text = WindowText(ComboBox1);
                lstrcpynW(tip->szText, text.c_str(), static_cast<int>(std::size(tip->szText)));
            }
            return 0;
        }
        case WM_TIMER:
            if (W == kTimerId) {
                Timer1Timer();
            }
            return 0;
        case WM_SIZE:
            Layout(LOWORD(L), HIWORD(L));
            return 0;
        case WM_ACTIVATE:
            // As a dialog manager does: the focused control is kept while another window
            // (a message box, the about window) is active, and given back after.
            if (LOWORD(W) == WA_INACTIVE) {
                KeepFocus();
            } else {
                RestoreFocus();
            }
            return 0;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor of another DPI: the fonts and the layout follow, in the
            // place and size that the system proposes.
            FDpi = HIWORD(W);
            SetFonts();
            const auto* proposed = reinterpret_cast<const RECT*>(L);
            ::SetWindowPos(Window, nullptr, proposed->left, proposed->top,
                           proposed->right - proposed->left, proposed->bottom - proposed->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_GETMINMAXINFO: {
            const SIZE smallest =
                OuterSize(kStyle, 0, Px(kClientWidth / 2), Px(kStepsHeight + kButtonsHeight));
            auto* limits = reinterpret_cast<MINMAXINFO*>(L);
            limits->ptMinTrackSize = {smallest.cx, smallest.cy};
            return 0;
        }
        case WM_CLOSE:
            // The main window: closing it ends the program, even with the log window shown.
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(Window, Message, W, L);
    }
}

void TForm1::Command(int Control, int Notification) {
    switch (Control) {
        case kIdNext:
            ButDalejClick();
            break;
        case kIdStop:
            ButStopClick();
            break;
        case kIdLog:
            Button1Click();
            break;
        case kIdInfo:
            ButInfoClick();
            break;
        // While the list is open, CBN_SELCHANGE only says that the highlight has moved, so it
        // counts only with the list closed, where the arrow keys change the selection directly.
        case kIdPort:
            if (FRefilling || !FDriver) {
                break;
            }
            // A picked item is the change; typing only changes the remembered name.
            if (Notification == CBN_SELENDOK ||
                (Notification == CBN_SELCHANGE &&
                 !::SendMessageW(ComboBox1, CB_GETDROPPEDSTATE, 0, 0))) {
                ComboBox1Change(static_cast<int>(::SendMessageW(ComboBox1, CB_GETCURSEL, 0, 0)));
            } else if (Notification == CBN_EDITCHANGE) {
                FDriver->PortTyped(ComboText());
            }
            break;
        default:
            break;
    }
}

std::string TForm1::ComboText() const {
    return Utf8Text(WindowText(ComboBox1));
}

void TForm1::ButDalejClick() {
    if (FDriver) {
        FDriver->Next(ComboText());
    }
}

void TForm1::ButStopClick() {
    if (FDriver) {
        FDriver->StopClick();
    }
}

void TForm1::ButInfoClick() {
    // Only one about window at a time: further clicks do nothing until the callback has cleared
    // FAbout. The window frees itself, so FAbout is never deleted here.
    if (FAbout) {
        return;
    }
    FAbout = TFAbout::Open(FStartup->HeaderInfo(), FFonts, [this] { FAbout = nullptr; });
}

void TForm1::Button1Click() {
    if (FForm2) {
        FForm2->Show();
    }
}

// Reads the name from the list item, since the edit field can still hold the earlier text while
// the notification is handled. CB_GETCURSEL gives -1 when nothing is selected, and CB_GETLBTEXTLEN
// gives -1 for a bad index; neither is passed on as a pick.
void TForm1::ComboBox1Change(int Index) {
    if (!FDriver || Index < 0) {
        return;
    }
    const auto length = ::SendMessageW(ComboBox1, CB_GETLBTEXTLEN, Index, 0);
    if (length < 0) {
        return;
    }
    // CB_GETLBTEXT writes a closing null that the length does not count.
    std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(ComboBox1, CB_GETLBTEXT, Index, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<std::size_t>(length));
    FDriver->PortPicked(Utf8Text(item));
}

void TForm1::Timer1Timer() {
    ::KillTimer(FWindow, kTimerId);
    // One box at a time: while a question (Stop's) is open, a state that calls for a box
    // waits for it to close.
    if (!FDialogs.BoxOpen()) {
        WizardTimerTick(FDriver);
    }
    if (FTimerRunning) {
        ::SetTimer(FWindow, kTimerId, kTimerInterval, nullptr);
    }
}

void TForm1::AppIdle() {
    if (FDriver) {
        FDriver->AppIdle();
    }
}

void TForm1::PaintPanel(TStepPanel Which, TPanelColour Colour) {
    SetPanelColour(Panel(Which), ColourOf(Colour));
}

void TForm1::SetPanelText(TStepPanel Which, const std::string& Caption) {
    ::SetWindowTextW(Panel(Which), WideText(Caption).c_str());
}

void TForm1::KeepFocus() {
    const HWND focused = ::GetFocus();
    if (focused && ::IsChild(FWindow, focused)) {
        FFocused = focused;
    }
}

void TForm1::RestoreFocus() {
    HWND target = FFocused;
    if (!target || !::IsWindow(target) || !::IsChild(FWindow, target) ||
        !::IsWindowEnabled(target) || !::IsWindowVisible(target)) {
        target = ::GetNextDlgTabItem(
            FWindow, target && ::IsChild(FWindow, target) ? target : nullptr, FALSE);
    }
    if (target) {
        FFocused = target;
        ::SetFocus(target);
    }
}

void TForm1::Enable(HWND Control, bool On) {
    const bool hadFocus = ::GetFocus() == Control || (::IsChild(Control, ::GetFocus()) != 0);
    ::EnableWindow(Control, On);
    // A disabled control takes no keys: the focus goes on to the next one, as in a dialog.
    if (!On && (hadFocus || FFocused == Control)) {
        const HWND next = ::GetNextDlgTabItem(FWindow, Control, FALSE);
        FFocused = next && next != Control ? next : nullptr;
        if (hadFocus && FFocused) {
            ::SetFocus(FFocused);
        }
    }
}

void TForm1::EnableNext(bool On) {
    Enable(ButDalej, On);
}

void TForm1::EnableStop(bool On) {
    Enable(ButStop, On);
}

void TForm1::EnableLogAndInfo(bool On) {
    Enable(Button1, On);
    Enable(ButInfo, On);
}

void TForm1::EnablePortChoice(bool On) {
    Enable(ComboBox1, On);
}

void TForm1::SetPortList(const std::vector<std::string>& Names, const std::string& Shown) {
    // CB_RESETCONTENT and a selection of -1 both clear the edit field, so its text is saved first
    // and written back last. A non-empty Shown takes its place, whether or not it is among Names.
    const std::wstring before = WindowText(ComboBox1);
    // A refill is no pick: no port may be tried because of it.
    FRefilling = true;
    ::SendMessageW(ComboBox1, CB_RESETCONTENT, 0, 0);
    std::vector<std::wstring> items;
    for (const auto& name : Names) {
        items.push_back(WideText(name));
        ::SendMessageW(ComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.back().c_str()));
    }
    ::SendMessageW(ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ::SetWindowTextW(ComboBox1, Shown.empty() ? before.c_str() : WideText(Shown).c_str());
    FitDropDown(items);
    FRefilling = false;
}

void TForm1::FitDropDown(const std::vector<std::wstring>& Items) {
    // The list as wide as its longest name; the box itself keeps its place.
    const HDC dc = ::GetDC(ComboBox1);
    const HGDIOBJ before = ::SelectObject(dc, FFonts.Plain(FDpi));
    int widest = 0;
    for (const auto& item : Items) {
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, item.c_str(), static_cast<int>(item.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    ::SelectObject(dc, before);
    ::ReleaseDC(ComboBox1, dc);
    const int margins = 2 * ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL) + 6;
    ::SendMessageW(ComboBox1, CB_SETDROPPEDWIDTH, std::max(Px(kComboWidth), widest + margins), 0);
}

void TForm1::SetBarRange(std::int32_t Maximum) {
    ::SendMessageW(Bar, PBM_SETRANGE32, 0, Maximum);
    ::SendMessageW(Bar, PBM_SETPOS, 0, 0);
}

void TForm1::ShowBar(std::int32_t Position) {
    if (Position < 0) {
        ::ShowWindow(Bar, SW_HIDE);
        return;
    }
    if (::SendMessageW(Bar, PBM_GETPOS, 0, 0) != Position) {
        ::SendMessageW(Bar, PBM_SETPOS, static_cast<WPARAM>(Position), 0);
    }
    if (!::IsWindowVisible(Bar)) {
        ::ShowWindow(Bar, SW_SHOWNA);
    }
}

}  // namespace zov
