// The photograph of the device's board under the step panels: scaled to fit, keeping its
// proportions, centred.
#pragma once

#include <windows.h>

namespace zov {

// Shows the bitmap resource Resource of the program.
HWND CreateBoardPicture(HWND Parent, int Resource, int Left, int Top, int Width, int Height);

}  // namespace zov
