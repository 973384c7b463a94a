#!/usr/bin/env bash
# Takes docs/wizard.png: the wizard on a real X server (Xvfb) in the middle of programming
# a simulated ZOV-100, half of the records written.
# Usage: scripts/screenshot.sh [OUTPUT.png]   (default docs/wizard.png)
set -euo pipefail
cd "$(dirname "$0")/.."
ZOV_FOR_SCREENSHOT=1 scripts/install-deps.sh
# BIN names a folder of built programs to use instead of building build/bin.
if [ -z "${BIN:-}" ]; then
    scripts/build.sh >/dev/null
    BIN=build/bin
fi
source scripts/lib/wizard_x.sh
trap wx_cleanup EXIT

wx_start_x
wx_start_window_manager
# Late answers stretch the records over a few seconds.
wx_start_sim --reply-delay 150
wx_start_wizard
wx_pick_port_and_identify
wx_wait_step 5 60

# The bar runs along the bottom of step 5: half is written once its middle has the colour
# of its filled start.
bar_y=$((WX_PANEL_Y[4] + 12))
for _ in $(seq 300); do
    start=$(wx_pixel 8 "$bar_y")
    [ "$start" != "$WX_LIME" ] && [ "$(wx_pixel 217 "$bar_y")" = "$start" ] && break
    sleep 0.05
done
out=${1:-docs/wizard.png}
import -frame -window "$wx_window" "$out"
echo "$out taken"
