#include "gui_win32/board_picture.h"

#include "gui_win32/window_class.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovBoardPicture";

HBITMAP PictureOf(HWND Window) {
    return reinterpret_cast<HBITMAP>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
}

void Paint(HWND Window) {
    PAINTSTRUCT Paint;
    const HDC Dc = ::BeginPaint(Window, &Paint);
    RECT Area;
    ::GetClientRect(Window, &Area);
    ::FillRect(Dc, &Area, ::GetSysColorBrush(COLOR_BTNFACE));
    BITMAP Size{};
    const HBITMAP Picture = PictureOf(Window);
    if (Picture && ::GetObjectW(Picture, sizeof Size, &Size) && Size.bmWidth && Size.bmHeight &&
        Area.right > 0 && Area.bottom > 0) {
        // The largest size of the picture's proportions that fits, in whole pixels.
        int Width = Area.right;
        int Height = MulDiv(Width, Size.bmHeight, Size.bmWidth);
        if (Height > Area.bottom) {
            Height = Area.bottom;
            Width = MulDiv(Height, Size.bmWidth, Size.bmHeight);
        }
        const HDC Source = ::CreateCompatibleDC(Dc);
        const HGDIOBJ Before = ::SelectObject(Source, Picture);
        ::SetStretchBltMode(Dc, HALFTONE);
        ::SetBrushOrgEx(Dc, 0, 0, nullptr);
        ::StretchBlt(Dc, (Area.right - Width) / 2, (Area.bottom - Height) / 2, Width, Height,
                     Source, 0, 0, Size.bmWidth, Size.bmHeight, SRCCOPY);
        ::SelectObject(Source, Before);
        ::DeleteDC(Source);
    }
    ::EndPaint(Window, &Paint);
}

LRESULT CALLBACK PictureProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_PAINT:
            Paint(Window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            ::InvalidateRect(Window, nullptr, FALSE);
            return 0;
        case WM_NCDESTROY:
            if (const HBITMAP Picture = PictureOf(Window)) {
                ::DeleteObject(Picture);
            }
            break;
        default:
            break;
    }
    return ::DefWindowProcW(Window, Message, W, L);
}

}  // namespace

HWND CreateBoardPicture(HWND Parent, int Resource, int Left, int Top, int Width, int Height) {
    const HINSTANCE Instance = ::GetModuleHandleW(nullptr);
    RegisterWindowClass(kClassName, PictureProc);
    const HWND Window = ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, Left, Top,
                                          Width, Height, Parent, nullptr, Instance, nullptr);
    const HANDLE Picture =
        ::LoadImageW(Instance, MAKEINTRESOURCEW(Resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Picture));
    return Window;
}

}  // namespace zov
