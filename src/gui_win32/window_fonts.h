// The windows' fonts: the system's message font at 8 points (11 pixels at 96 dpi), the
// size that the windows are laid out for, plain and bold; made for each DPI as asked.
#pragma once

#include <windows.h>

#include <map>

#include "gui_win32/window_dpi.h"

namespace zov {

class TWindowFonts {
  public:
    TWindowFonts() = default;
    ~TWindowFonts();
    TWindowFonts(const TWindowFonts&) = delete;
    TWindowFonts& operator=(const TWindowFonts&) = delete;

    HFONT Plain(UINT Dpi = kDesignedDpi) const { return At(Dpi).Plain; }
    HFONT Bold(UINT Dpi = kDesignedDpi) const { return At(Dpi).Bold; }

  private:
    struct TPair {
        HFONT Plain;
        HFONT Bold;
    };
    const TPair& At(UINT Dpi) const;

    // Kept until the program ends: a window moved between monitors may still use the
    // fonts of the one it left.
    mutable std::map<UINT, TPair> FFonts;
};

}  // namespace zov
