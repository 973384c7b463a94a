#!/usr/bin/env bash
# The whole suite once more under AddressSanitizer + UndefinedBehaviorSanitizer; any
# report fails the run, also when the test itself passed.
set -euo pipefail
cd "$(dirname "$0")/.."
# The preset builds with -O1 and line tables only: the build is the step's largest cost,
# and stack traces need no more.
cmake --preset asan >/dev/null
cmake --build build-asan -j "$(nproc)"
# strict_string_checks is off for the two tests that start the wizard on an X server (see
# tests/e2e/CMakeLists.txt).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1 ${UBSAN_OPTIONS:-}"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
