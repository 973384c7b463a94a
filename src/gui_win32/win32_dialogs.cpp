#include "gui_win32/win32_dialogs.h"

#include "app/wizard_texts.h"
#include "gui_win32/wide_text.h"

namespace zov {

namespace {

// The box's Yes and No carry the system's language; this thread's hook gives them the
// program's words as the box becomes active.
LRESULT CALLBACK PolishButtons(int Code, WPARAM W, LPARAM L) {
    if (Code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(W);
        ::SetDlgItemTextW(box, IDYES, WideText(kYesCaption).c_str());
        ::SetDlgItemTextW(box, IDNO, WideText(kNoCaption).c_str());
    }
    return ::CallNextHookEx(nullptr, Code, W, L);
}

}  // namespace

bool TWin32Dialogs::Ask(const std::string& Text) {
    const HHOOK hook = ::SetWindowsHookExW(WH_CBT, PolishButtons, nullptr, ::GetCurrentThreadId());
    const int pressed = Show(Text, kQuestionCaption, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
    if (hook) {
        ::UnhookWindowsHookEx(hook);
    }
    // A box closed any other way (the program quitting under it) counts as No.
    return pressed == IDYES;
}

void TWin32Dialogs::Message(const std::string& Text) {
    Show(Text, kApplicationTitle, MB_OK);
}

int TWin32Dialogs::Show(const std::string& Text, const char* Caption, UINT Style) {
    ++FOpenBoxes;
    const int pressed =
        ::MessageBoxW(FOwner, WideText(Text).c_str(), WideText(Caption).c_str(), Style);
    --FOpenBoxes;
    return pressed;
}

}  // namespace zov
