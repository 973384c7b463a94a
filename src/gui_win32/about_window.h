// The about window: which firmware image the program carries, and the loader's version.
#pragma once

#include <windows.h>

#include <functional>

#include "image/firmware.h"

namespace zov {

class TWindowFonts;

// A small tool window on top of the others, centred when shown, with no caption. A press
// of any mouse button in the list closes it (once let go, so that the release is its own). It frees
// itself when closed and tells Destroyed, so that whoever opened it knows it is gone.
class TFAbout final {
  public:
    static TFAbout* Open(const THeaderInfo& Header, const TWindowFonts& Fonts,
                         std::function<void()> Destroyed);

    HWND Handle() const { return FWindow; }
    HWND ListBox1() const { return FList; }
    void Close();

    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L);

  private:
    TFAbout(const THeaderInfo& Header, const TWindowFonts& Fonts, std::function<void()> Destroyed);
    ~TFAbout();
    void FormShow();
    static LRESULT CALLBACK ListProc(HWND List, UINT Message, WPARAM W, LPARAM L, UINT_PTR,
                                     DWORD_PTR Data);

    const THeaderInfo FHeader;
    std::function<void()> FDestroyed;
    HWND FWindow = nullptr;
    HWND FList = nullptr;
    HBRUSH FSilver;
    bool FClosing = false;  // a button went down in the list and is not yet let go
};

}  // namespace zov
