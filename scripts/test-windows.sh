#!/usr/bin/env bash
# Cross-builds the core, zovflash.exe, zovimg.exe and the wizard zovprog.exe with their tests
# for 64-bit Windows (Debian's mingw-w64) and runs them under Wine: the unit tests, the Win32
# serial layer on a simulated line, zovflash.exe programming zovsim through a COM port of the
# prefix (one device, and a station in a terminal with boards in turn), the wizard clicked
# through on its own X server, and the installer that scripts/package-windows.sh makes
# (tests/windows/installer_test.sh).
# Installs what is missing. One Wine prefix per run, in a temporary folder, removed after.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
out=${ZOV_WINDOWS_BUILD_DIR:-build-windows}

started=$(date +%s)
ZOV_WITH_WINDOWS=1 scripts/install-deps.sh
echo "test-windows: packages ready after $(($(date +%s) - started)) s"

# The Linux side: the simulator, the image tool, the modem-status fixture and the
# end-to-end driver.
[ -f build/build.ninja ] || cmake --preset default
cmake --build build -j "$jobs" --target zovsim zovimg zov_modem_status_shim zovflash_wine_tests

work=$(mktemp -d /tmp/zov-wine.XXXXXX)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No Mono or Gecko installers, no display: the console tests need none, and the wizard's
# test starts its own X server and prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2> /dev/null || true  # this prefix's server only
    rm -rf "$work"
}
trap cleanup EXIT

prefix_started=$(date +%s)
wineboot -i > /dev/null 2>&1
# COM7 and COM12 (the latter opens only as \\.\COM12) lead to a fixed link that each test
# points at its simulator's pseudo-terminal. Never COM1 to COM4: Wine maps those to
# /dev/ttyS*, and /dev/ttyS0 is the system console here.
link=$work/com-port
for port in COM7 COM12; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$link" /f > /dev/null
done
# COM8 leads to a second device, for two programmed at once.
link2=$work/com-port-2
wine reg add 'HKLM\Software\Wine\Ports' /v COM8 /t REG_SZ /d "$link2" /f > /dev/null
wineserver -w  # the ports are read when the server starts again
echo "test-windows: Wine prefix ready in $(($(date +%s) - prefix_started)) s"

cmake --preset windows -B "$out" -DZOV_HOST_BUILD_DIR="$root/build" \
    -DZOV_WINE_PORT_LINK="$link" -DZOV_WINE_PORT_LINK2="$link2"
cmake --build "$out" -j "$jobs"
# One Wine server for the run, its own output in a file: started by the first test instead,
# it wrote into that test's log (about 10,000 lines a run), and came and went between tests,
# so that the device map's volatile values were gone before the next program read them.
# It stays 20 s after its last program ends, not for ever: the prefix's services live as
# long as it does and hold the output of the build step or test that started them open,
# which ninja and ctest wait for; and the installer test waits for the server's end. It
# starts after the build, which outlasts 20 s, and its services start here, with nothing of
# ours open.
export ZOV_WINESERVER_LOG=$work/wineserver.log
wineserver -k 2> /dev/null || true
wineserver -p20 > "$ZOV_WINESERVER_LOG" 2>&1
wineboot < /dev/null > /dev/null 2>&1
ctest --test-dir "$out" --output-on-failure -j "$jobs"
# The installer and the zip, then the installer as a user meets it, in this prefix.
ZOV_WINDOWS_BUILD_DIR=$out scripts/package-windows.sh
tests/windows/installer_test.sh "$out/package" build/bin/zovsim COM7 "$link" \
    build/lib/libzov_modem_status_shim.so resources/demo_firmware.hex
echo "test-windows: done in $(($(date +%s) - started)) s"
