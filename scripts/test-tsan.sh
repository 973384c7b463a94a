#!/usr/bin/env bash
# The threaded tests under ThreadSanitizer: the hand-over queue, the serial layer, the data
# module, the simulator, the run and its worker, and zovflash against zovsim. Only what
# they need is built.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build build-tsan -j "$(nproc)" --target handover_tests serial_tests protocol_tests sim_tests app_tests e2e_tests \
    port_group_e2e_tests station_e2e_tests serial_drain_tests
# A report is a failure, also when the test itself passed.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir build-tsan -L 'handover|serial|sim|e2e' -LE 'matrix|xvfb' --output-on-failure -j "$(nproc)"
# The data module on a pseudo-terminal: destroyed while bytes arrive, among others.
build-tsan/bin/protocol_tests --gtest_brief=1
build-tsan/bin/app_tests --gtest_brief=1 --gtest_filter='Worker*:EmptyImageWorker*:RunFixture*:RunBounds*'
