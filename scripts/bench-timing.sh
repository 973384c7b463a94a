#!/usr/bin/env bash
# Measures how long zovflash takes to program 1 and N simulated devices at once with an
# image of RECORDS records of 256 bytes (default: 1, 8 and 32 devices, 240 records).
# Each case runs RUNS times (default 3), rounds interleaved so that a change of the
# machine's load falls on every case alike; a run counts only if zovflash exits 0 and
# every simulator's memory equals the image. Prints each run, then the median per case
# and the load average.
# Usage: [RUNS=5] scripts/bench-timing.sh [RECORDS] [N ...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/sim_port.sh
records=${1:-240}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 8 32)
runs=${RUNS:-3}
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
build/bin/zovimg unpack "$work/image.zov" -o "$work/image.hex" >/dev/null

# One run of N devices; prints its wall time in ms.
run_case() {
    local n=$1 ports=() i port started finished rc
    pids=()
    for i in $(seq "$n"); do
        build/bin/zovsim --dump "$work/memory$i.hex" >"$work/sim$i.out" 2>/dev/null &
        pids+=($!)
    done
    for i in $(seq "$n"); do
        port=$(sim_port "$work/sim$i.out") || { echo "simulator $i did not start" >&2; exit 1; }
        ports+=(--port "$port")
    done
    started=$(date +%s%3N)
    rc=0
    build/bin/zovflash "${ports[@]}" --image "$work/image.zov" --yes >"$work/flash.out" 2>&1 ||
        rc=$?
    finished=$(date +%s%3N)
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait "${pids[@]}" 2>/dev/null || true
    pids=()
    if [ "$rc" -ne 0 ]; then
        echo "bench-timing: $n devices: zovflash exit code $rc" >&2
        tail -n 40 "$work/flash.out" >&2
        exit 1
    fi
    for i in $(seq "$n"); do
        cmp -s "$work/memory$i.hex" "$work/image.hex" ||
            { echo "bench-timing: device $i of $n: memory differs from the image" >&2; exit 1; }
    done
    echo $((finished - started))
}

declare -A times
for round in $(seq "$runs"); do
    for n in "${counts[@]}"; do
        ms=$(run_case "$n")
        times[$n]+="$ms "
        echo "round $round: $n device(s), $records records each: $ms ms"
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
base=""
for n in "${counts[@]}"; do
    # shellcheck disable=SC2086
    median=$(printf '%s\n' ${times[$n]} | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    [ -n "$base" ] || base=$median
    echo "median of $runs: $n device(s): $median ms ($(awk -v m="$median" -v b="$base" \
        'BEGIN {printf "%+.1f", (m - b) * 100 / b}') % against ${counts[0]})"
done
