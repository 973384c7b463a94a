#!/usr/bin/env bash
# Measures how long zovflash takes to program 1 and N simulated devices at once with an
# image of RECORDS records (default: 1, 8 and 32 devices, 240 records).
# Usage: scripts/bench-timing.sh [RECORDS] [N ...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-port.sh
records=${1:-240}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 8 32)
scripts/build.sh >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Records of 256 bytes from address 0 (at most 256 fit in 64 KiB).
head -c $((records * 256)) /dev/urandom >"$work/image.bin"
build/bin/zovimg pack "$work/image.bin" --address 0 -o "$work/image.zov" --version "205 PL" \
    >/dev/null

for n in "${counts[@]}"; do
    ports=()
    pids=()
    for i in $(seq "$n"); do
        build/bin/zovsim >"$work/sim$i.out" 2>/dev/null &
        pids+=($!)
    done
    for i in $(seq "$n"); do
        port=$(sim_port "$work/sim$i.out") || { echo "simulator $i did not start" >&2; exit 1; }
        ports+=(--port "$port")
    done
    started=$(date +%s%3N)
    set +e
    build/bin/zovflash "${ports[@]}" --image "$work/image.zov" --yes >"$work/flash.out" 2>&1
    rc=$?
    set -e
    finished=$(date +%s%3N)
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    echo "$n device(s), $records records each: $((finished - started)) ms, exit code $rc"
done
