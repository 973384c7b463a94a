#include "gui_win32/window_fonts.h"

namespace zov {

namespace {

constexpr LONG kDesignedHeight = -11;

LOGFONTW MessageFont() {
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof Metrics;
    LOGFONTW Font{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0)) {
        Font = Metrics.lfMessageFont;
    } else {
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof Font, &Font);
    }
    Font.lfHeight = kDesignedHeight;
    Font.lfWidth = 0;
    Font.lfCharSet = DEFAULT_CHARSET;
    return Font;
}

}  // namespace

TWindowFonts::TWindowFonts() {
    LOGFONTW Font = MessageFont();
    Font.lfWeight = FW_NORMAL;
    FPlain = ::CreateFontIndirectW(&Font);
    Font.lfWeight = FW_BOLD;
    FBold = ::CreateFontIndirectW(&Font);
}

TWindowFonts::~TWindowFonts() {
    ::DeleteObject(FPlain);
    ::DeleteObject(FBold);
}

}  // namespace zov
