#!/usr/bin/env bash
# zovprog.exe under Wine, on a real X server with a window manager, clicked through as a
# person does against a simulated device behind a COM port of a throw-away prefix:
#   a clean run to step 6, the device's memory then equal to the image's data, the Log
#   and Info windows on the way;
#   Stop while the memory is being erased: the question, Nie (the run goes on), then Tak
#   (the wizard starts again);
#   a silent device: identification painted red, and the failure's message;
#   a device with newer firmware: the version question, Nie.
# Usage: zovprog_wine_clicks_test.sh HOST_BIN_DIR ZOVPROG_EXE SOURCE_DIR MODEM_SHIM
set -euo pipefail
BIN=$1
exe=$2
export WW_MODEM_SHIM=$4
source "$3/scripts/lib/wizard_x.sh"
source "$3/scripts/lib/wizard_wine.sh"
trap 'ww_cleanup; wx_cleanup' EXIT

WX_STOP=(119 452)
WX_LOG=(247 452)
WX_RED="#FF0000"

wx_make_file_image
wx_start_x
wx_start_window_manager
ww_start_prefix

# A message box's buttons sit in its bottom row, centred; BUTTONS is how many there are.
# Clicks the one numbered INDEX from the left, found as the columns of the row whose colour
# differs from the box's own background.
ww_click_box_button() {
    local box=$1 buttons=$2 index=$3 spans
    import -window "$box" "$wx_work/box.png"
    spans=$(/usr/bin/env python3 - "$wx_work/box.png" "$buttons" <<'PY'
import subprocess, sys
path, count = sys.argv[1], int(sys.argv[2])
size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
width, height = map(int, size.stdout.split())
# A button's face is a frame of darker pixels; look for them on rows near the bottom.
for y in range(height - 8, height // 2, -1):
    row = subprocess.run(["convert", path, "-crop", f"{width}x1+0+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout.splitlines()[1:]
    colours = [line.split()[2] for line in row]
    background = colours[2]
    spans, start = [], None
    for x, colour in enumerate(colours + [background]):
        if colour != background and start is None:
            start = x
        elif colour == background and start is not None:
            if x - start > 30:
                spans.append((start, x))
            start = None
    if len(spans) == count:
        print(" ".join(f"{(a + b) // 2},{y}" for a, b in spans))
        break
PY
)
    [ -n "$spans" ] || wx_fail "no $buttons buttons found in the box"
    local place
    place=$(echo "$spans" | cut -d' ' -f"$index")
    xdotool mousemove --window "$box" "${place%,*}" "${place#*,}" click 1
}

box_gone() { [ -z "$(ww_box "$1")" ]; }

# --- A clean run, the Log and Info windows on the way.
wx_start_sim
ww_start_wizard "$exe" "P=image.zov"
title=$(xdotool getwindowname "$wx_window")
[ "$title" = "Program urządzenia ZOV-100  2.05 PL" ] || wx_fail "title is '$title'"
wx_wait_step 1 60

# The log keeps lines only while it shows: opened first, it holds the run's trace.
wx_click "${WX_LOG[@]}"
log_window() { xdotool search --onlyvisible --name '^Form2$' 2>/dev/null | head -n 1; }
wx_wait_until 20 ww_finds log_window || wx_fail "Log opened no window"
log=$(log_window)
xdotool windowactivate --sync "$wx_window" 2>/dev/null || true

wx_pick_port_and_identify
wx_wait_step 6 120

# The trace: the memo holds many lines of text (dark pixels on its white ground).
import -window "$log" "$wx_work/log.png"
dark=$(convert "$wx_work/log.png" -colorspace Gray -threshold 50% -format '%[fx:int(w*h*(1-mean))]' info:)
[ "$dark" -gt 2000 ] || wx_fail "the log window shows no trace ($dark dark pixels)"

# Info opens the about window on top; a right click in its list closes it.
wx_click 393 452
# Wine names every window of the program after it: the one that is neither the wizard nor
# its log.
about_window() {
    xdotool search --onlyvisible --class zovprog.exe 2>/dev/null | grep -vx -e "$wx_window" -e "$log" |
        head -n 1
}
wx_wait_until 20 ww_finds about_window || wx_fail "Info opened no window"
about=$(about_window)
import -window "$about" "$wx_work/about.png"
xdotool mousemove --window "$about" 200 100 click 3
about_gone() { ! ww_finds about_window; }
wx_wait_until 20 about_gone || wx_fail "a right click did not close the about window"

wx_expect_programmed 20
echo "zovprog_wine_clicks: the device holds the file's data"

# --- Stop while the memory is erased: the first bank's erase goes unanswered for minutes.
wx_click "${WX_NEXT[@]}"  # step 6: Next starts afresh
wx_start_sim --withhold-erase 1:99
wx_pick_port_and_identify
wx_wait_step 4 60
wx_click "${WX_STOP[@]}"
wx_wait_until 20 ww_finds ww_box 'Uwaga!' || wx_fail "Stop asked nothing"
ww_click_box_button "$(ww_box 'Uwaga!')" 2 2  # Nie
wx_wait_until 20 box_gone 'Uwaga!' || wx_fail "Nie did not close the question"
wx_pixel_is "$WX_PANEL_X" "${WX_PANEL_Y[3]}" "$WX_LIME" || wx_fail "Nie did not leave the erase going"
wx_click "${WX_STOP[@]}"
wx_wait_until 20 ww_finds ww_box 'Uwaga!' || wx_fail "the second Stop asked nothing"
ww_click_box_button "$(ww_box 'Uwaga!')" 2 1  # Tak
wx_wait_until 20 box_gone 'Uwaga!' || wx_fail "Tak did not close the question"
wx_wait_step 1 20
kill "$wx_sim_pid" 2>/dev/null || true
wait "$wx_sim_pid" 2>/dev/null || true
echo "zovprog_wine_clicks: Stop asked, Nie went on, Tak started afresh"

# --- A silent device: identification fails, its panel turns red and the message shows.
wx_wait_until 20 test ! -e "$WX_SIM_LINK" || wx_fail "the last device's link stayed"
wx_start_sim --silent
wx_pick_port_and_identify
wx_wait_until 60 wx_pixel_is "$WX_PANEL_X" "${WX_PANEL_Y[2]}" "$WX_RED" ||
    wx_fail "identification not painted red (its colour: $(wx_pixel "$WX_PANEL_X" "${WX_PANEL_Y[2]}"))"
wx_wait_until 20 ww_finds ww_box 'ZOV-100' || wx_fail "no failure message"
ww_click_box_button "$(ww_box 'ZOV-100')" 1 1
wx_wait_until 20 box_gone 'ZOV-100' || wx_fail "OK did not close the failure message"
echo "zovprog_wine_clicks: a silent device painted identification red"

# --- A device whose firmware is newer than the image: the version question; Nie leaves
# the device as it is and the wizard at step 1.
wx_click "${WX_STOP[@]}"  # after a failure Stop restarts without a question
wx_wait_step 1 20
kill "$wx_sim_pid" 2>/dev/null || true
wait "$wx_sim_pid" 2>/dev/null || true
wx_wait_until 20 test ! -e "$WX_SIM_LINK" || wx_fail "the last device's link stayed"
wx_start_sim --version 2.10
wx_pick_port_and_identify
wx_wait_until 60 ww_finds ww_box 'Uwaga!' || wx_fail "no version question"
ww_click_box_button "$(ww_box 'Uwaga!')" 2 2  # Nie
wx_wait_until 20 box_gone 'Uwaga!' || wx_fail "Nie did not close the version question"
wx_wait_step 1 20
wx_pixel_is "$WX_PANEL_X" "${WX_PANEL_Y[3]}" "$WX_LIME" && wx_fail "the erase began after Nie"
echo "zovprog_wine_clicks: the version question, Nie, back to step 1"

# Closing the window ends the program.
xdotool windowactivate --sync "$wx_window" key --clearmodifiers alt+F4
wx_wait_until 30 sh -c "! kill -0 $wx_wizard_pid 2>/dev/null" || wx_fail "closing the window did not end the wizard"
