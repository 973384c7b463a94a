/*
 * Draws a bitmap resource in a child window that has no C++ object behind it: the bitmap's handle
 * is kept in the window's GWLP_USERDATA. CreateBoardPicture stores it there, Paint reads it at
 * each WM_PAINT, and PictureProc deletes it with the window, which thus owns it.
 */
#include "gui_win32/board_picture.h"

#include "gui_win32/window_class.h"

namespace zov {

namespace {

constexpr wchar_t kClassName[] = L"ZovBoardPicture";

HBITMAP PictureOf(HWND Window) {
    return reinterpret_cast<HBITMAP>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
}

void Paint(HWND Window) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(Window, &paint);
    RECT area;
    ::GetClientRect(Window, &area);
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    BITMAP size{};
    const HBITMAP picture = PictureOf(Window);
    // Without a bitmap or any client area only the background is painted. The size tests also keep
    // zero out of the divisions below.
    if (picture && ::GetObjectW(picture, sizeof size, &size) && size.bmWidth && size.bmHeight &&
        area.right > 0 && area.bottom > 0) {
        // The largest size of the picture's proportions that fits, in whole pixels.
        int width = area.right;
        // The full width is tried first. A 400 by 300 picture in an area of 434 by 227 would need
        // a height of 326, too much, so the height becomes 227 and the width 227 * 400 / 300,
        // rounded to 303.
        int height = MulDiv(width, size.bmHeight, size.bmWidth);
        if (height > area.bottom) {
            height = area.bottom;
            width = MulDiv(height, size.bmWidth, size.bmHeight);
        }
        const HDC source = ::CreateCompatibleDC(dc);
        const HGDIOBJ before = ::SelectObject(source, picture);
        ::SetStretchBltMode(dc, HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchBlt(dc, (area.right - width) / 2, (area.bottom - height) / 2, width, height,
                     source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        ::SelectObject(source, before);
        ::DeleteDC(source);
    }
    ::EndPaint(Window, &paint);
}

LRESULT CALLBACK PictureProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_PAINT:
            Paint(Window);
            return 0;
        case WM_ERASEBKGND:
            // Nonzero tells Windows that the background is done. Paint fills it, so erasing here
            // as well would only add flicker.
            return 1;
        // The scale depends on the whole area, so a new size makes all of it stale, not just the
        // uncovered strip.
        case WM_SIZE:
            ::InvalidateRect(Window, nullptr, FALSE);
            return 0;
        case WM_NCDESTROY:
            if (const HBITMAP picture = PictureOf(Window)) {
                ::DeleteObject(picture);
            }
            break;
        default:
            break;
    }
    return ::DefWindowProcW(Window, Message, W, L);
}

}  // namespace

HWND CreateBoardPicture(HWND Parent, int Resource, int Left, int Top, int Width, int Height) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterWindowClass(kClassName, PictureProc);
    const HWND window = ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, Left, Top,
                                          Width, Height, Parent, nullptr, instance, nullptr);
    const HANDLE picture =
        ::LoadImageW(instance, MAKEINTRESOURCEW(Resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture));
    return window;
}

}  // namespace zov
