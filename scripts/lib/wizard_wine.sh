# zovprog.exe under Wine on the X server of wizard_x.sh, against a simulated device behind
# a COM port of a throw-away Wine prefix. Sourced after wizard_x.sh, once wx_start_x has
# run; the caller calls ww_cleanup before wx_cleanup on exit.

# A port above COM4: Wine maps COM1 to COM4 to /dev/ttyS*, and /dev/ttyS0 may be the
# system console. The prefix leads it to a fixed link, which the simulator makes.
WW_PORT=COM5
export WX_SIM_LINK=$wx_work/com-port WX_SIM_PORT=$WW_PORT

ww_prefix=""

ww_cleanup() {
    # This prefix's server only, never that of a prefix the caller came with.
    [ -z "$ww_prefix" ] || WINEPREFIX=$ww_prefix wineserver -k 2>/dev/null || true
}

# Makes the prefix in $wx_work with WW_PORT leading to WX_SIM_LINK. Wine's own output goes
# to a file: its server would otherwise fill the test's log.
ww_start_prefix() {
    command -v wine >/dev/null && command -v wineserver >/dev/null ||
        wx_fail "needs Wine (ZOV_WITH_WINDOWS=1 scripts/install-deps.sh installs it)"
    ww_prefix=$wx_work/prefix
    export WINEPREFIX=$ww_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >>"$wx_work/wine.out" 2>&1 || wx_fail "wineboot failed: $(tail -n 5 "$wx_work/wine.out")"
    wine reg add 'HKLM\Software\Wine\Ports' /v "$WW_PORT" /t REG_SZ /d "$WX_SIM_LINK" /f \
        >>"$wx_work/wine.out" 2>&1 || wx_fail "the port mapping was refused"
    wineserver -w  # the ports are read when the server starts again
}

# Wine's DPI for the programs started next (its server reads it as it starts).
ww_set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >>"$wx_work/wine.out" 2>&1 || wx_fail "the DPI setting was refused"
    wineserver -w
}

ww_wizard_window() {
    xdotool search --onlyvisible --name '^Program urz' 2>/dev/null | head -n 1
}

# Starts zovprog.exe (EXE) in $wx_work with the given arguments and waits for its window;
# the first start of a prefix is slow on a loaded machine. Sets wx_window. WW_MODEM_SHIM
# names the fixture that gives the simulator's pseudo-terminal modem lines (tests/windows):
# without them Wine's line-event wait gives up, and no received byte is reported.
ww_start_wizard() {
    local exe=$1
    shift
    [ -f "${WW_MODEM_SHIM:-}" ] || wx_fail "WW_MODEM_SHIM names no file: '${WW_MODEM_SHIM:-}'"
    (cd "$wx_work" && LD_PRELOAD=$WW_MODEM_SHIM exec wine "$exe" "$@" >"$wx_work/zovprog.out" \
        2>"$wx_work/zovprog.err") &
    wx_wizard_pid=$!
    wx_pids+=($wx_wizard_pid)
    wx_wait_until 120 ww_finds ww_wizard_window ||
        wx_fail "no wizard window: $(tail -n 5 "$wx_work/zovprog.err")"
    wx_window=$(ww_wizard_window)
    xdotool windowactivate --sync "$wx_window" 2>/dev/null || true
}

# The visible window captioned exactly CAPTION (a message box), empty if none.
ww_box() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Whether COMMAND... prints a window: for wx_wait_until, which runs it afresh each time.
ww_finds() {
    [ -n "$("$@")" ]
}
