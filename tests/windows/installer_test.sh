#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it: a silent install, zovflash.exe from
# the installed folder programming zovsim through a COM port of the prefix, the wizard
# started from its Start-menu entry (when the package has it), and a silent uninstall that
# leaves no file, no Start-menu entry and no registry key behind.
# usage: installer_test.sh PACKAGE_DIR ZOVSIM PORT LINK SHIM DEMO_HEX
#   PACKAGE_DIR  what scripts/package-windows.sh made
#   PORT, LINK   a COM port of the prefix and the path it leads to
#   SHIM         the modem-status fixture that Wine needs on a pseudo-terminal
# Runs in the prefix that WINEPREFIX names: scripts/test-windows.sh makes a throw-away one.
set -euo pipefail
package=$1 zovsim=$2 port=$3 link=$4 shim=$5 demo_hex=$6
setup=$(echo "$package"/zovprog-setup-*.exe)
mapfile -t programs < "$package/programs.txt"
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/zovprog
shortcut=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/ZOV-100/Program\ urządzenia\ ZOV-100.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zovprog'
work=$(mktemp -d /tmp/zov-installer.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
# The wait and the X server of the wizard's scripts.
BIN=$(dirname "$zovsim")
source "$(dirname "$0")/../../scripts/lib/wizard_x.sh"
trap 'cleanup; wx_cleanup' EXIT
# What the programs said is kept in $work; a failure shows its end, then wx_fail the screen.
fail() {
    local file
    for file in "$work"/*.out "$work"/*.err; do
        if [ -s "$file" ]; then
            echo "--- ${file##*/} (its end):" >&2
            tail -n 20 "$file" >&2
        fi
    done
    wx_fail "installer_test: $*"
}
has_wizard() { [[ " ${programs[*]} " == *" zovprog "* ]]; }

# Every file of the prefix but the temporary folders, which Wine itself fills.
snapshot() {
    (cd "$drive" && find . \( -ipath './users/*/temp' -o -ipath './windows/temp' \) -prune \
        -o -print | sort)
}
snapshot > "$work/before"

echo "installer_test: installing $(basename "$setup") silently"
wine "$setup" /S
wineserver -w
for program in "${programs[@]}" uninstall; do
    [ -f "$installed/$program.exe" ] || fail "no $program.exe in $installed"
done
if has_wizard; then
    [ -f "$shortcut" ] || fail "no Start-menu entry for the wizard"
fi
wine reg query "$key" /v DisplayVersion > /dev/null 2>&1 || fail "no uninstall entry $key"
# The entry's publisher and icon, as the system's list of programs shows them.
entry=$(wine reg query "$key" 2> /dev/null | tr -d '\r')
grep -q 'Publisher *REG_SZ *zovprog$' <<< "$entry" || fail "no Publisher in the uninstall entry: $entry"
icon=zovprog.exe
has_wizard || icon=uninstall.exe
grep -qF "DisplayIcon    REG_SZ    \"C:\\Program Files\\zovprog\\$icon\",0" <<< "$entry" ||
    fail "no DisplayIcon naming $icon in the uninstall entry: $entry"

echo "installer_test: the installed zovflash.exe programs zovsim on $port"
"$zovsim" --version 2.04 --link "$link" --dump "$work/memory.hex" --exit-after-final \
    > "$work/sim.out" 2> "$work/sim.err" &
pids+=($!)
wx_wait_until 10 test -L "$link" || fail "zovsim made no link at $link"
if ! LD_PRELOAD=$shim wine 'C:\Program Files\zovprog\zovflash.exe' --port "$port" --yes \
    > "$work/flash.out" 2>&1; then
    cat "$work/flash.out" >&2
    fail "zovflash.exe did not program the device"
fi
wait "${pids[-1]}" || fail "zovsim ended with an error"
# The device's memory against the image.
wx_check_memory "$demo_hex" "$work/memory.hex"
echo "installer_test: the device holds the image's data"

if has_wizard; then
    echo "installer_test: the wizard starts from its Start-menu entry"
    # The desktop process of a Wine server started without a display would take the
    # wizard's window: the server of the console runs above must have ended first.
    wineserver -w
    wx_start_x
    wine start /unix "$shortcut"
    window=$(timeout 60 xdotool search --sync --name 'ZOV-100' | head -1) ||
        fail "no wizard window appeared"
    echo "installer_test: the wizard's window $(xdotool getwindowname "$window")"
    # Closed as Windows closes a program's windows (WM_CLOSE), then waited for.
    wine taskkill /im zovprog.exe > /dev/null 2>&1
    if ! timeout 30 wineserver -w; then
        wine taskkill /f /im zovprog.exe > /dev/null 2>&1 || true
        fail "the wizard did not end when asked to close"
    fi
    x_display=$DISPLAY
    unset DISPLAY
fi

echo "installer_test: uninstalling silently"
wine "$installed/uninstall.exe" /S
# The uninstaller runs from a copy of itself: wait for every process of the prefix.
wineserver -w
snapshot > "$work/after"
if ! diff "$work/before" "$work/after" > "$work/left"; then
    cat "$work/left" >&2
    fail "the uninstall left files behind (> above)"
fi
if wine reg query "$key" > /dev/null 2>&1; then
    fail "the uninstall left the registry key $key"
fi
# The installer's pages in the system's language: Polish on a Polish system, English on
# another. Its first page is left unanswered (it has written nothing yet) and closed.
# A server that the registry query above started without a display must end first, or
# the installer's window would have no display driver.
wineserver -w
if [ -n "${x_display:-}" ]; then
    export DISPLAY=$x_display  # the wizard's X server, still running
else
    wx_start_x
fi
installer_caption() {
    (LC_ALL=$1 wine "$setup" > /dev/null 2>&1 &)
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name 'ZOV-100' | head -1) ||
        fail "the installer showed no window ($1)"
    xdotool getwindowname "$window"
    wine taskkill /f /im "$(basename "$setup")" > /dev/null 2>&1 || true
    timeout 30 wineserver -w || fail "the installer did not end ($1)"
}
caption=$(installer_caption pl_PL.UTF-8)
[[ $caption == "Instalator ZOV-100 "* ]] || fail "on a Polish system the installer says '$caption'"
caption=$(installer_caption en_US.UTF-8)
[[ $caption == "ZOV-100 "*" Setup"* ]] || fail "on an English system the installer says '$caption'"
echo "installer_test: the installer speaks Polish on a Polish system, English elsewhere"
echo "installer_test: passed (${programs[*]})"
