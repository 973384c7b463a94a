// The log window: the trace of the device link, one line per frame or chunk.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "handover/ui_thread.h"
#include "text/log_line.h"

namespace zov {

class TWindowFonts;

// Starts hidden. LogLine may be called from any thread: every line is handed to the user
// interface thread in call order and kept only if the window is showing when it arrives
// there. Closing the window only hides it; the memo keeps its lines.
class TForm2 final : public TLog {
  public:
    TForm2(TUiThread& Ui, const TWindowFonts& Fonts, int Icon);
    ~TForm2() override;
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    void LogLine(const std::string& Line) override;
    // Shown, not modal, and brought to the front.
    void Show();

    HWND Handle() const { return FWindow; }
    HWND Memo1() const { return FMemo; }

    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L);

  private:
    void AppendIfShowing(const std::wstring& Line);

    TUiThread& FUiThread;
    HWND FWindow = nullptr;
    HWND FMemo = nullptr;
    // Copied into each hand-over, so a line that arrives after the window is gone is dropped.
    const std::shared_ptr<TForm2*> FSelf;
};

}  // namespace zov
