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

# Data unlike the embedded image's, so the device's memory shows which image was sent.
# The Intel HEX checksums are worked out here, apart from the program's own reader.
/usr/bin/env python3 - >"$wx_work/image.hex" <<'PY'
records = [(0x1000, bytes(range(0x20))), (0x1020, b"ZOV-100 from a file"),
           (0xC000, bytes([0xA5, 0x5A] * 24))]
for address, data in records:
    body = bytes([len(data), address >> 8, address & 0xFF, 0]) + data
    print(":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF))
print(":00000001FF")
PY
"$BIN/zovimg" pack "$wx_work/image.hex" -o "$wx_work/image.zov" --version "205 PL" --kind 00 \
    --build-time 1767312000 >/dev/null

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

# The device ends by itself after the final command and writes out its memory.
sim_gone() { ! kill -0 "$wx_sim_pid" 2>/dev/null; }
wx_wait_until 10 sim_gone || wx_fail "the device saw no final command"
wait "$wx_sim_pid" || wx_fail "zovsim failed: $(cat "$wx_work/sim.err")"

# Byte by byte against the hex the image was made from.
/usr/bin/env python3 - "$wx_work/image.hex" "$wx_work/memory.hex" <<'PY' || wx_fail "device memory differs from the file's data"
import sys
def load(path):
    memory = {}
    for line in open(path):
        raw = bytes.fromhex(line.strip()[1:])
        if raw and raw[3] == 0:
            address = raw[1] << 8 | raw[2]
            for i, b in enumerate(raw[4:4 + raw[0]]):
                memory[address + i] = b
    return memory
sent, held = load(sys.argv[1]), load(sys.argv[2])
if sent != held:
    print("sent %d bytes, device holds %d; first differences: %s" % (len(sent), len(held),
          sorted(set(sent.items()) ^ set(held.items()))[:5]), file=sys.stderr)
    sys.exit(1)
PY
echo "zovprog_clicks: the device holds the file's data"
