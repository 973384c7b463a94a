#!/usr/bin/env bash
# Takes docs/wizard-windows.png: zovprog.exe under Wine on a real X server (Xvfb, with a
# window manager for the title bar) in the middle of programming a simulated ZOV-100: four
# of its eleven records written, the fifth held back.
# Usage: scripts/screenshot-windows.sh [OUTPUT.png]   (default docs/wizard-windows.png)
# BIN names the Linux programs (zovsim), EXE the zovprog.exe to use; both are built when
# not given.
set -euo pipefail
cd "$(dirname "$0")/.."
ZOV_WITH_WINDOWS=1 scripts/install-deps.sh
if [ -z "${BIN:-}" ]; then
    [ -f build/build.ninja ] || cmake --preset default
    cmake --build build --target zovsim zov_modem_status_shim >/dev/null
    BIN=build/bin
fi
export WW_MODEM_SHIM=${WW_MODEM_SHIM:-$(cd "$BIN/.." && pwd)/lib/libzov_modem_status_shim.so}
if [ -z "${EXE:-}" ]; then
    out=${ZOV_WINDOWS_BUILD_DIR:-build-windows}
    [ -f "$out/build.ninja" ] || cmake --preset windows -B "$out" >/dev/null
    cmake --build "$out" --target zovprog >/dev/null
    EXE=$out/bin/zovprog.exe
fi
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
source scripts/lib/wizard_x.sh
source scripts/lib/wizard_wine.sh
trap 'ww_cleanup; wx_cleanup' EXIT

wx_start_x
wx_start_window_manager
ww_start_prefix
# The fifth and sixth records' answers are held back a few times: the run waits there.
wx_start_sim --withhold-record 4:8 --withhold-record 5:8
ww_start_wizard "$EXE"
wx_pick_port_and_identify
wx_wait_step 5 120

wx_wait_four_of_eleven_written 60
output=${1:-docs/wizard-windows.png}
import -frame -window "$wx_window" "$output"
echo "$output taken"
