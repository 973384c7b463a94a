#!/usr/bin/env bash
# Runs a command while zovsim plays a ZOV-100 (version 1.99, flag byte 3) on a pseudo-
# terminal behind LINK, the fixed path that the Wine prefix maps to a COM port. The command
# gets the modem-status fixture preloaded. The simulator is stopped afterwards.
# usage: with_simulator.sh ZOVSIM LINK SHIM -- COMMAND [ARGUMENTS...]
set -euo pipefail
sim=$1 link=$2 shim=$3
shift 3
[ "${1:-}" = -- ] && shift

# What the simulator says is shown when the command fails.
said=$(mktemp)
"$sim" --version 1.99 --version-flag 3 --link "$link" > /dev/null 2> "$said" &
sim_pid=$!
trap 'kill "$sim_pid" 2> /dev/null || true; wait "$sim_pid" 2> /dev/null || true; rm -f "$said"' EXIT
for _ in $(seq 200); do
    [ -L "$link" ] && break
    sleep 0.05
done
[ -L "$link" ] || { echo "zovsim made no link at $link: $(cat "$said")" >&2; exit 1; }
status=0
LD_PRELOAD="$shim" "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "with_simulator: $1 ended with $status; zovsim said: $(cat "$said")" >&2
fi
exit "$status"
