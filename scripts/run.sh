#!/usr/bin/env bash
# The main job: builds what the demo needs, showing the build's progress, starts the device simulator on a
# pseudo-terminal and programs it with the embedded image through zovflash.
# Extra arguments go to zovflash (e.g. --trace). Simulator options can be given in
# ZOVSIM_OPTIONS (e.g. ZOVSIM_OPTIONS="--version 2.10").
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/sim_port.sh
# Only what the demo runs, with the build's progress shown: a first build of everything,
# tests included, takes minutes (scripts/build.sh builds the rest).
scripts/install-deps.sh >/dev/null
cmake --preset default >/dev/null
echo "run.sh: building zovsim, zovflash and zovimg (a first build takes a few minutes)" >&2
cmake --build build -j "$(nproc)" --target zovsim zovflash zovimg >&2

work=$(mktemp -d)
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck disable=SC2086
build/bin/zovsim --report "$work/report.json" --dump "$work/memory.hex" ${ZOVSIM_OPTIONS:-} \
    >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
if ! port=$(sim_port "$work/sim.out"); then
    echo "run.sh: the simulator did not start:" >&2
    cat "$work/sim.err" >&2
    exit 1
fi
echo "Simulated ZOV-100 on $port"

started=$(date +%s%3N)
set +e
build/bin/zovflash --port "$port" "$@"
rc=$?
set -e
finished=$(date +%s%3N)

kill -TERM "$sim_pid"
wait "$sim_pid" || true
sim_pid=""

echo "zovflash exit code: $rc (took $((finished - started)) ms)"
build/bin/zovimg unpack build/resources/default_image.zov -o "$work/image.hex" >/dev/null
if cmp -s "$work/image.hex" "$work/memory.hex"; then
    echo "Device memory equals the embedded image's data."
else
    echo "Device memory differs from the embedded image's data."
fi
exit "$rc"
