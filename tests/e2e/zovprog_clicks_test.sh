#!/usr/bin/env bash
# zovprog P=FILE on a real X server, clicked through as a person does (Next, the port
# typed into the drop-down, Next), programs the simulated device with that file's data.
# On the way: Enter on the focused Next, and a port that will not open (ZOV_SHOTS, if set,
# names a folder for a picture of its message).
# Usage: zovprog_clicks_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
BIN=$1
source "$2/scripts/lib/wizard_x.sh"
trap wx_cleanup EXIT

wx_make_file_image
wx_start_x
wx_start_sim
wx_start_wizard "P=$wx_work/image.zov"
title=$(xdotool getwindowname "$wx_window")
[ "$title" = "Program urządzenia ZOV-100  2.05 PL" ] || wx_fail "title is '$title'"

# Enter presses the focused button, as Space does: Next has the focus at the start.
wx_wait_step 1 20
xdotool key --clearmodifiers Return
wx_wait_step 2 10 || wx_fail "Enter on the focused Next did not move to step 2"

# A port that will not open: a message box (the wizard's text, and below it why); Enter
# closes it and the wizard stays at step 2.
wx_click "${WX_COMBO[@]}"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 ttyNone
wx_click "${WX_NEXT[@]}"
other_window() { xdotool search --onlyvisible --class zovprog | grep -v "^$wx_window\$" | head -n 1; }
wx_wait_until 10 other_window >/dev/null || wx_fail "no message for a port that does not open"
if [ -n "${ZOV_SHOTS:-}" ]; then
    import -window root "$ZOV_SHOTS/port-refused.png"
fi
xdotool windowfocus --sync "$(other_window)" 2>/dev/null || true
xdotool key --clearmodifiers Return
no_other_window() { [ -z "$(other_window)" ]; }
wx_wait_until 10 no_other_window || wx_fail "Enter did not close the message box"
wx_wait_step 2 5

wx_click "${WX_COMBO[@]}"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$wx_port"
wx_click "${WX_NEXT[@]}"
wx_wait_step 6 60

# Info opens the about window on top, with no caption (a blank one: X window managers
# show the program's name for an empty one); a right click in it closes it.
wx_click "${WX_INFO[@]}"
wx_wait_until 10 other_window >/dev/null || wx_fail "Info opened no window"
about=$(other_window)
caption=$(xprop -id "$about" _NET_WM_NAME)
[ "$caption" = '_NET_WM_NAME(UTF8_STRING) = " "' ] || wx_fail "about window caption: $caption"
xdotool mousemove --window "$about" 200 100 click 3
wx_wait_until 10 no_other_window || wx_fail "a right click did not close the about window"

wx_expect_programmed 10
echo "zovprog_clicks: the device holds the file's data"
