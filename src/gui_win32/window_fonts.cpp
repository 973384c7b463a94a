#include "gui_win32/window_fonts.h"

namespace zov {

namespace {

// Negative, so it measures the characters without internal leading: 8 points * 96 / 72 = 10.67,
// rounded to 11 pixels.
constexpr LONG kDesignedHeight = -11;

LOGFONTW MessageFont(UINT Dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    }
    font.lfHeight = Scaled(kDesignedHeight, Dpi);
    font.lfWidth = 0;
    font.lfCharSet = DEFAULT_CHARSET;
    return font;
}

}  // namespace

const TWindowFonts::TPair& TWindowFonts::At(UINT Dpi) const {
    auto found = FFonts.find(Dpi);
    if (found == FFonts.end()) {
        LOGFONTW font = MessageFont(Dpi);
        font.lfWeight = FW_NORMAL;
        const HFONT plain = ::CreateFontIndirectW(&font);
        font.lfWeight = FW_BOLD;
        const HFONT bold = ::CreateFontIndirectW(&font);
        found = FFonts.emplace(Dpi, TPair{plain, bold}).first;
    }
    return found->second;
}

TWindowFonts::~TWindowFonts() {
    for (const auto& [dpi, fonts] : FFonts) {
        ::DeleteObject(fonts.Plain);
        ::DeleteObject(fonts.Bold);
    }
}

}  // namespace zov
