#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for SECONDS (default 60), starting from the committed seeds in fuzz/corpus.
# The grown corpora stay in build-fuzz/corpus; a crash leaves its input in
# build-fuzz/artifacts and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(container intel_hex srecord link frame_reader receive)

ZOV_WITH_FUZZ=1 scripts/install-deps.sh
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOV_FUZZ=ON -DZOV_BUILD_TESTS=OFF -DZOV_WITH_GUI=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p build-fuzz/artifacts build-fuzz/logs
failed=0
for t in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$t
    mkdir -p "$corpus"
    log=build-fuzz/logs/$t.log
    if ! nice -n 19 "build-fuzz/bin/fuzz_$t" "$corpus" "fuzz/corpus/$t" \
        -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=1024 \
        -artifact_prefix="build-fuzz/artifacts/$t-" >"$log" 2>&1; then
        echo "fuzz_$t: FAILED (see $log and build-fuzz/artifacts)"
        grep -m 5 -E 'ERROR|SUMMARY|Test unit written' "$log" || true
        failed=1
        continue
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    echo "fuzz_$t: ${runs:-?} executions in ${seconds} s, ${cov:-no coverage line}, $(ls "$corpus" | wc -l) corpus files, no crash"
done
exit "$failed"
