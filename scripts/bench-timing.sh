#!/usr/bin/env bash
# Measures how long zovflash takes to program 1 and N simulated devices at once with an
# image of RECORDS records of 256 bytes (default: 1, 8 and 32 devices, 240 records).
# Each case runs RUNS times (default 3), rounds interleaved; a run counts only if zovflash
# exits 0 and every simulator's memory equals the image (scripts/bench.py --devices does
# the work). Prints each run, then the median per case and the load average.
# Usage: [RUNS=5] scripts/bench-timing.sh [RECORDS] [N ...]
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-240}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 8 32)
scripts/build.sh >/dev/null
exec python3 scripts/bench.py --bin build/bin --devices "$(IFS=,; echo "${counts[*]}")" \
    --records "$records" --runs "${RUNS:-3}"
