# The wizard on a real X server (Xvfb) against a simulated device, driven as a person
# drives it: mouse clicks and keys from xdotool, colours read off the screen.
# Sourced by scripts/screenshot.sh and the click-through test. The caller sets BIN (the
# folder holding zovprog, zovsim, zovimg) and calls wx_cleanup on exit.

BIN=$(cd "$BIN" && pwd)
wx_work=$(mktemp -d)
wx_pids=()

# Places in the wizard's client area at its designed size (96 dpi): the middle of each
# step panel's left end (clear of its centred text), the drop-down, Next and Info.
WX_PANEL_X=10
WX_PANEL_Y=(18 53 88 123 158 193)
WX_COMBO=(380 53)
WX_NEXT=(39 452)
WX_INFO=(393 452)
WX_LIME="#00FF00"

# A failure says what was on the screen and what the programs said; WX_KEEP names a folder
# where it also leaves a picture of the screen and the programs' whole output.
wx_fail() {
    echo "wizard_x: $*" >&2
    local window file
    if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
        for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            echo "wizard_x: window $window: '$(xdotool getwindowname "$window" 2>/dev/null)'" >&2
        done
    fi
    for file in "$wx_work"/*.out "$wx_work"/*.err; do
        if [ -s "$file" ]; then
            echo "--- ${file##*/} (its end):" >&2
            tail -n 20 "$file" >&2
        fi
    done
    if [ -n "${WX_KEEP:-}" ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$WX_KEEP"
        import -window root "$WX_KEEP/screen.png" 2>/dev/null || true
        cp "$wx_work"/*.out "$wx_work"/*.err "$WX_KEEP"/ 2>/dev/null || true
    fi
    exit 1
}

wx_cleanup() {
    local i
    for ((i = ${#wx_pids[@]} - 1; i >= 0; i--)); do
        kill "${wx_pids[i]}" 2>/dev/null || true
        wait "${wx_pids[i]}" 2>/dev/null || true
    done
    rm -rf "$wx_work"
}

# Runs COMMAND... every 50 ms until it succeeds (0) or about SECONDS have passed (1).
wx_wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    while [ "$SECONDS" -le "$deadline" ]; do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Starts Xvfb on a free display at 96 dpi and points DISPLAY at it.
wx_start_x() {
    command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null ||
        wx_fail "needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh installs them)"
    Xvfb -displayfd 1 -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$wx_work/display" \
        2>"$wx_work/xvfb.err" &
    wx_pids+=($!)
    wx_wait_until 20 test -s "$wx_work/display" ||
        wx_fail "Xvfb did not start: $(cat "$wx_work/xvfb.err")"
    export DISPLAY=":$(head -n 1 "$wx_work/display")"
    wx_wait_until 20 xprop -root >/dev/null 2>&1 ||
        wx_fail "Xvfb on $DISPLAY takes no client: $(cat "$wx_work/xvfb.err")"
}

# Starts a window manager, for pictures with the title bar.
wx_start_window_manager() {
    command -v openbox >/dev/null || wx_fail "needs openbox"
    # One that ends at once is started again, up to three times. openbox claims the screen
    # before it reads its configuration and binds its keys; its start-up command runs once
    # that is done.
    local attempt wm
    for attempt in 1 2 3; do
        rm -f "$wx_work/wm.ready"
        openbox --sm-disable --startup "touch $wx_work/wm.ready" >"$wx_work/wm.out" 2>&1 &
        wm=$!
        wx_pids+=("$wm")
        wx_wait_until 20 wx_window_manager_settled "$wm" && wx_has_window_manager && return 0
        kill "$wm" 2>/dev/null || true
    done
    wx_fail "openbox did not start: $(cat "$wx_work/wm.out")"
}

# True once the window manager PID has ended or has taken the screen.
wx_window_manager_settled() {
    ! kill -0 "$1" 2>/dev/null || wx_has_window_manager
}

wx_has_window_manager() {
    [ -e "$wx_work/wm.ready" ] &&
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts the simulated device with the given options. The wizard runs in $wx_work, where
# a link named like a serial port leads to it: typed as a person types ttyUSB0, the name
# fits the drop-down, and matches no port of the machine's list. Sets wx_port. Under Wine
# WX_SIM_LINK names the link that a COM port of the prefix leads to instead, and
# WX_SIM_PORT that port.
wx_start_sim() {
    "$BIN/zovsim" --link "${WX_SIM_LINK:-$wx_work/ttyZ0}" --dump "$wx_work/memory.hex" \
        --report "$wx_work/report.json" --exit-after-final "$@" \
        >"$wx_work/sim.out" 2>"$wx_work/sim.err" &
    wx_sim_pid=$!
    wx_pids+=($wx_sim_pid)
    wx_wait_until 5 test -s "$wx_work/sim.out" || wx_fail "zovsim did not start: $(cat "$wx_work/sim.err")"
    wx_port=${WX_SIM_PORT:-ttyZ0}
}

# Starts the wizard with the given arguments and waits for its window. Sets wx_window.
wx_start_wizard() {
    (cd "$wx_work" && exec env QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0 QT_SCALE_FACTOR=1 \
        "$BIN/zovprog" "$@" >"$wx_work/zovprog.out" 2>"$wx_work/zovprog.err") &
    wx_wizard_pid=$!
    wx_pids+=($wx_wizard_pid)
    wx_window=$(timeout 20 xdotool search --sync --onlyvisible --class zovprog | head -n 1) ||
        wx_fail "no wizard window: $(cat "$wx_work/zovprog.err")"
    xdotool windowfocus --sync "$wx_window" 2>/dev/null || true
}

# Colour of the pixel at X Y of the wizard's client area, as #RRGGBB.
wx_pixel() {
    import -window "$wx_window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-F]\{6\}' | head -n 1
}

wx_pixel_is() {
    [ "$(wx_pixel "$1" "$2")" = "$3" ]
}

# Waits until step STEP (1 to 6) is lit.
wx_wait_step() {
    wx_wait_until "$2" wx_pixel_is "$WX_PANEL_X" "${WX_PANEL_Y[$1 - 1]}" "$WX_LIME" ||
        wx_fail "step $1 not lit after $2 s (its colour: $(wx_pixel "$WX_PANEL_X" "${WX_PANEL_Y[$1 - 1]}"))"
}

wx_click() {
    xdotool mousemove --window "$wx_window" "$1" "$2" click 1
}

# Next in step 1, then the simulator's port typed into the drop-down and Next.
wx_pick_port_and_identify() {
    wx_wait_step 1 20
    wx_click "${WX_NEXT[@]}"
    wx_wait_step 2 10
    wx_click "${WX_COMBO[@]}"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$wx_port"
    wx_click "${WX_NEXT[@]}"
}

# Writes $wx_work/image.hex and, packed from it, $wx_work/image.zov (version 2.05 PL): data
# unlike the embedded image's, so the device's memory shows which image was sent. The
# Intel HEX checksums are worked out here, apart from the program's own reader.
wx_make_file_image() {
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
}

# The simulator's memory (written when it ends), byte by byte against the image's data:
# IMAGE_HEX and MEMORY_HEX, by default image.hex and memory.hex of $wx_work.
wx_check_memory() {
    /usr/bin/env python3 - "${1:-$wx_work/image.hex}" "${2:-$wx_work/memory.hex}" <<'PY' ||
import sys
def load(path):
    memory, base = {}, 0
    for line in open(path):
        line = line.strip()
        if not line.startswith(":"):
            continue
        raw = bytes.fromhex(line[1:])
        if raw[3] == 0:
            address = base + (raw[1] << 8 | raw[2])
            for i, b in enumerate(raw[4:4 + raw[0]]):
                memory[address + i] = b
        elif raw[3] == 4:
            base = (raw[4] << 8 | raw[5]) << 16
    return memory
sent, held = load(sys.argv[1]), load(sys.argv[2])
if not sent:
    print("the image holds no data", file=sys.stderr)
    sys.exit(1)
if sent != held:
    print("sent %d bytes, device holds %d; first differences: %s" % (len(sent), len(held),
          sorted(set(sent.items()) ^ set(held.items()))[:5]), file=sys.stderr)
    sys.exit(1)
PY
        wx_fail "device memory differs from the file's data"
}

# The device ends by itself after the final command and writes out its memory: waits up
# to SECONDS for that, then holds the memory against the image.
wx_expect_programmed() {
    wx_sim_gone() { ! kill -0 "$wx_sim_pid" 2>/dev/null; }
    wx_wait_until "$1" wx_sim_gone || wx_fail "the device saw no final command"
    wait "$wx_sim_pid" || wx_fail "zovsim failed: $(cat "$wx_work/sim.err")"
    wx_check_memory
}

# Waits until the bar along the bottom of step 5 shows 4 of the 11 records of the embedded
# image written: it reaches 4/11 of its 430 pixels, where its colour becomes that of its
# filled start.
wx_wait_four_of_eleven_written() {
    local bar_y=$((WX_PANEL_Y[4] + 12))
    # The filled part reaches x = 150 and differs from the empty end: an empty bar has one
    # colour all along, which alone would pass.
    four_written() {
        local start
        start=$(wx_pixel 8 "$bar_y")
        [ -n "$start" ] && [ "$start" != "$WX_LIME" ] && wx_pixel_is 150 "$bar_y" "$start" &&
            ! wx_pixel_is 400 "$bar_y" "$start"
    }
    wx_wait_until "$1" four_written || wx_fail "the bar did not move"
}
