#!/usr/bin/env bash
# Builds the serial and data module tests (only what they need) with ThreadSanitizer; runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DZOV_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan -j "$(nproc)" --target serial_tests protocol_tests
# A report is a failure, also when the test itself passed.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir build-tsan -L serial --output-on-failure -j "$(nproc)"
# The data module on a pseudo-terminal: destroyed while bytes arrive, among others.
build-tsan/bin/protocol_tests --gtest_brief=1
