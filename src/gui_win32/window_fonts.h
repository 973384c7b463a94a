// The windows' fonts: the system's message font at 8 points (11 pixels at 96 dpi), the
// size that the windows are laid out for, plain and bold.
#pragma once

#include <windows.h>

namespace zov {

class TWindowFonts {
  public:
    TWindowFonts();
    ~TWindowFonts();
    TWindowFonts(const TWindowFonts&) = delete;
    TWindowFonts& operator=(const TWindowFonts&) = delete;

    HFONT Plain() const { return FPlain; }
    HFONT Bold() const { return FBold; }

  private:
    HFONT FPlain;
    HFONT FBold;
};

}  // namespace zov
