#!/usr/bin/env bash
# zovprog P=FILE on a real X server, clicked through as a person does (Next, the port
# typed into the drop-down, Next), programs the simulated device with that file's data.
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

wx_pick_port_and_identify
wx_wait_step 6 60

# Info opens the about window on top, with no caption (a blank one: X window managers
# show the program's name for an empty one); a right click in it closes it.
wx_click "${WX_INFO[@]}"
about_window() { xdotool search --onlyvisible --class zovprog | grep -v "^$wx_window\$" | head -n 1; }
wx_wait_until 10 about_window >/dev/null || wx_fail "Info opened no window"
about=$(about_window)
caption=$(xprop -id "$about" _NET_WM_NAME)
[ "$caption" = '_NET_WM_NAME(UTF8_STRING) = " "' ] || wx_fail "about window caption: $caption"
xdotool mousemove --window "$about" 200 100 click 3
about_gone() { ! xdotool search --onlyvisible --class zovprog | grep -qv "^$wx_window\$"; }
wx_wait_until 10 about_gone || wx_fail "a right click did not close the about window"

# The device ends by itself after the final command and writes out its memory.
sim_gone() { ! kill -0 "$wx_sim_pid" 2>/dev/null; }
wx_wait_until 10 sim_gone || wx_fail "the device saw no final command"
wait "$wx_sim_pid" || wx_fail "zovsim failed: $(cat "$wx_work/sim.err")"

wx_check_memory
echo "zovprog_clicks: the device holds the file's data"
