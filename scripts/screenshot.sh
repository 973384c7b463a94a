#!/usr/bin/env bash
# Takes docs/wizard.png: the wizard on a real X server (Xvfb) in the middle of programming
# a simulated ZOV-100: four of its eleven records written, the fifth held back.
# Usage: scripts/screenshot.sh [OUTPUT.png]   (default docs/wizard.png)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# BIN names a folder of built programs to use instead of building build/bin.
if [ -z "${BIN:-}" ]; then
    scripts/build.sh >/dev/null
    BIN=build/bin
fi
source scripts/lib/wizard_x.sh
trap wx_cleanup EXIT

wx_start_x
wx_start_window_manager
# The fifth and sixth records' answers are held back a few times: the run waits there.
wx_start_sim --withhold-record 4:8 --withhold-record 5:8
wx_start_wizard
wx_pick_port_and_identify
wx_wait_step 5 60

# The bar runs along the bottom of step 5; once 4 of the 11 records are written it reaches
# 4/11 of its 430 pixels, where its colour becomes that of its filled start.
bar_y=$((WX_PANEL_Y[4] + 12))
four_written() {
    local start
    start=$(wx_pixel 8 "$bar_y")
    [ -n "$start" ] && [ "$start" != "$WX_LIME" ] && wx_pixel_is 150 "$bar_y" "$start"
}
wx_wait_until 30 four_written || wx_fail "the bar did not move"
out=${1:-docs/wizard.png}
import -frame -window "$wx_window" "$out"
echo "$out taken"
