#!/usr/bin/env bash
# Benchmark: programs the simulator through zovflash with images of 16, 64 and 240
# records (256- and 16-byte records) and prints the medians, then 240 records of 256
# bytes on the simulator's 9600 bit/s line (--line, --line-runs); see docs/PERFORMANCE.md.
# Arguments go to scripts/bench.py (e.g. --runs 3 --json figures.json, --line 240x256x16).
set -euo pipefail
cd "$(dirname "$0")/.."
ZOV_WITH_BENCH=1 scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target zovflash zovsim zovimg zovprog >/dev/null
exec python3 scripts/bench.py --bin build/bin "$@"
