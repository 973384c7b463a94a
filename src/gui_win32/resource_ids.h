// Numbers of the program's resources (zovprog.rc) that the windows load.
#pragma once

#define ZOV_ICON_PROGRAM 1
#define ZOV_BITMAP_BOARD 2
