#!/usr/bin/env bash
# zovprog.exe under Wine, on a real X server with a window manager, clicked through as a
# person does against a simulated device behind a COM port of a throw-away prefix:
#   a clean run to step 6, the device's memory then equal to the image's data, the Log
#   and Info windows on the way;
#   Stop while the memory is being erased: the question, Nie (the run goes on), then Tak
#   (the wizard starts again);
#   a silent device: identification painted red, and the failure's message;
#   a device with newer firmware: the version question, Nie;
#   the keyboard's focus kept across a box and a window switch, and handed on from a
#   button that became disabled; the panels' texts centred again after narrowing the
#   window; a right click's release that closes the about window reaching nothing behind;
#   the failure's message held back while Stop's question is open;
#   at 144 dpi the window, its fonts and picture one and a half times their designed size.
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

# --- The keyboard alone. Next clicked in step 1 keeps the focus; Enter on it in step 2,
# with no port chosen, brings the port message. Each key below reaches the button only if
# the focus came back to it after the box before, or after the log window was active.
wx_click "${WX_NEXT[@]}"
wx_wait_step 2 20
port_box_by() {
    xdotool key --clearmodifiers "$1"
    wx_wait_until 20 ww_finds ww_box 'ZOV-100' || wx_fail "$2: $1 brought no box"
    xdotool key --clearmodifiers Return
    wx_wait_until 20 box_gone 'ZOV-100' || wx_fail "$2: Enter did not close the box"
}
port_box_by Return "the first key"
port_box_by space "after a box"
port_box_by Return "after a second box"
xdotool windowactivate --sync "$log" 2>/dev/null || true
xdotool windowactivate --sync "$wx_window" 2>/dev/null || true
port_box_by Return "after the log window was active"
# Stop, clicked and so focused, is disabled in step 1: the focus goes on to the next
# control in the keyboard's order, the drop-down (still enabled), and Tab from there to
# Next. A focus left on the disabled button is lost, and Tab then starts from the first.
wx_click "${WX_STOP[@]}"
wx_wait_step 1 20
xdotool key --clearmodifiers Tab
xdotool key --clearmodifiers Return
wx_wait_step 2 20
wx_click "${WX_STOP[@]}"
echo "zovprog_wine_clicks: the focus came back after boxes and another window, and moved on"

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
# The right click lands where the log window's text lies behind the about window, clear of
# the wizard: a release that fell through would open the text's menu there.
eval "$(xdotool getwindowgeometry --shell "$about" | sed 's/^/ABOUT_/')"
eval "$(xdotool getwindowgeometry --shell "$log" | sed 's/^/LOG_/')"
eval "$(xdotool getwindowgeometry --shell "$wx_window" | sed 's/^/WIZ_/')"
click_x=$((ABOUT_X + ABOUT_WIDTH - 20)) click_y=$((ABOUT_Y + ABOUT_HEIGHT / 2))
((click_x > WIZ_X + WIZ_WIDTH && click_x > LOG_X && click_x < LOG_X + LOG_WIDTH &&
  click_y > LOG_Y && click_y < LOG_Y + LOG_HEIGHT)) ||
    wx_fail "the log window is not behind the about window's right end"
xdotool mousemove "$click_x" "$click_y" click 3
about_gone() { ! ww_finds about_window; }
wx_wait_until 20 about_gone ||
    wx_fail "a right click did not close the about window, or its release opened another"
# A menu would open at once on the release; a second's look is ample.
sleep 1
ww_finds about_window && wx_fail "the right button's release opened a window behind the about window"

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
# Stop's question stays open past the time the identification takes to fail: the failure's
# message waits for it, and comes once Nie has closed it.
wx_click "${WX_STOP[@]}"
wx_wait_until 20 ww_finds ww_box 'Uwaga!' || wx_fail "Stop asked nothing"
# Ten tries 100 ms apart fail in about a second; ten seconds leave a loaded machine room.
sleep 10
ww_finds ww_box 'ZOV-100' && wx_fail "the failure's message came over Stop's open question"
ww_click_box_button "$(ww_box 'Uwaga!')" 2 2  # Nie
wx_wait_until 20 box_gone 'Uwaga!' || wx_fail "Nie did not close the question"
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

# --- Narrowed, the window paints its panels afresh: a caption centred on the new width.
# Columns of dark (text) pixels in the identification panel's middle row.
text_span() {
    import -window "$wx_window" -crop "$1x1+0+${WX_PANEL_Y[2]}" -colorspace Gray -depth 8 txt:- |
        awk -F'[,:]' 'NR > 1 && $0 ~ /gray\(([0-9]|[1-9][0-9])\)/ {
            if (first == "") first = $1; last = $1 } END { print first, last }'
}
text_centred_in() {
    local span
    span=($(text_span "$1"))
    [ ${#span[@]} -eq 2 ] && (((span[0] + span[1]) / 2 - $1 / 2 <= 3 && $1 / 2 - (span[0] + span[1]) / 2 <= 3))
}
text_centred_in 434 || wx_fail "the caption is not centred at the designed width: $(text_span 434)"
xdotool windowsize "$wx_window" 300 468
client_width() { xdotool getwindowgeometry "$wx_window" | awk '/Geometry/ { split($2, a, "x"); print a[1] }'; }
client_width_is() { [ "$(client_width)" = "$1" ]; }
wx_wait_until 20 client_width_is 300 || wx_fail "the window did not narrow: $(client_width)"
wx_wait_until 20 text_centred_in 300 ||
    wx_fail "narrowed to 300, the caption stayed where it was: $(text_span 300)"
echo "zovprog_wine_clicks: the narrowed window centred its captions afresh"

# Closing the window ends the program.
xdotool windowactivate --sync "$wx_window" key --clearmodifiers alt+F4
wx_wait_until 30 sh -c "! kill -0 $wx_wizard_pid 2>/dev/null" || wx_fail "closing the window did not end the wizard"

# --- At 144 dpi (Wine's setting, read as its server starts) everything designed in pixels
# is one and a half times as large: the client area, the panels, the buttons.
ww_set_dpi 144
ww_start_wizard "$exe" "P=image.zov"
size=$(xdotool getwindowgeometry "$wx_window" | awk '/Geometry/ { print $2 }')
[ "$size" = 651x702 ] || wx_fail "at 144 dpi the client area is $size, not 651x702"
step_y_144() { echo $(((WX_PANEL_Y[$1 - 1]) * 3 / 2)); }
wx_wait_until 60 wx_pixel_is 15 "$(step_y_144 1)" "$WX_LIME" || wx_fail "step 1 not lit at 144 dpi"
# Next, at its scaled place, in the bottom row.
xdotool mousemove --window "$wx_window" $((WX_NEXT[0] * 3 / 2)) $((WX_NEXT[1] * 3 / 2)) click 1
wx_wait_until 20 wx_pixel_is 15 "$(step_y_144 2)" "$WX_LIME" || wx_fail "Next at its 144-dpi place did nothing"
# The caption's letters: at 1.5 times the font, a taller run of dark rows in the panel.
rows=$(import -window "$wx_window" -crop "651x$((33 * 3 / 2))+0+$((70 * 3 / 2))" png:- |
    convert - +repage -colorspace Gray -threshold 40% -negate -trim -format '%h' info:)
((rows >= 13)) || wx_fail "the panels' text is $rows pixels high at 144 dpi, the 96-dpi size"
[ -z "${WX_KEEP:-}" ] || import -frame -window "$wx_window" "$WX_KEEP/wizard-144dpi.png"
echo "zovprog_wine_clicks: at 144 dpi the window and its text are one and a half times the size"
xdotool windowactivate --sync "$wx_window" key --clearmodifiers alt+F4
wx_wait_until 30 sh -c "! kill -0 $wx_wizard_pid 2>/dev/null" || wx_fail "closing the window did not end the wizard"
