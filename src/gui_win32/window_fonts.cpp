/*
 * Builds the plain and bold fonts from one description of the system's message font, falling back
 * to the stock interface font, and owns both until destruction.
 */
#include "gui_win32/window_fonts.h"

namespace zov {

namespace {

// Negative, so it measures the characters without internal leading: 8 points * 96 / 72 = 10.67,
// rounded to 11 pixels.
constexpr LONG kDesignedHeight = -11;

LOGFONTW MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    }
    font.lfHeight = kDesignedHeight;
    font.lfWidth = 0;
    font.lfCharSet = DEFAULT_CHARSET;
    return font;
}

}  // namespace

TWindowFonts::TWindowFonts() {
    LOGFONTW font = MessageFont();
    font.lfWeight = FW_NORMAL;
    FPlain = ::CreateFontIndirectW(&font);
    font.lfWeight = FW_BOLD;
    FBold = ::CreateFontIndirectW(&font);
}

TWindowFonts::~TWindowFonts() {
    ::DeleteObject(FPlain);
    ::DeleteObject(FBold);
}

}  // namespace zov
