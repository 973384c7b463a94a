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

wx_wait_four_of_eleven_written 30
out=${1:-docs/wizard.png}
import -frame -window "$wx_window" "$out"
echo "$out taken"
