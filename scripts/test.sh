#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
# Local and parameter names, in the folders that follow CONTRIBUTING's rule throughout.
scripts/check-names.sh src/link src/handover src/protocol src/text src/bench src/app src/wizard src/image src/serial tools/common tools/zovflash tools/zovimg tools/zovsim
# Most tests wait on the simulated line's time, not on a core: two at a time per core,
# at most 12. On two cores (taskset -c 0,1, no cost data, as on a fresh clone) -j2 took
# 114 s, -j4 58-66 s (five runs), -j6 51 s, every test passing each time; -j12 on 15 busy
# cores passed 20 runs in a row.
jobs=$((2 * $(nproc)))
[ "$jobs" -le 12 ] || jobs=12
ctest --test-dir build --output-on-failure -j "$jobs"
# The whole suite once more under AddressSanitizer + UndefinedBehaviorSanitizer.
scripts/test-asan.sh
# The threaded tests once more under ThreadSanitizer.
scripts/test-tsan.sh
# Each fuzz target for a short while (clang, AddressSanitizer + UndefinedBehaviorSanitizer).
scripts/fuzz.sh 20
# The Windows build (mingw-w64), its tests under Wine, zovflash.exe programming zovsim.
scripts/test-windows.sh
# zovflash in a VM on real serial drivers (a 16550 UART, an FTDI USB adapter through ftdi_sio,
# USB plug and unplug under the station), programming zovsim on this machine.
scripts/test-vm.sh
# The arm64 build, its tests under QEMU's user mode (zovflash programming the native zovsim)
# and its package checked in an arm64 root.
scripts/test-arm64.sh
# The Debian package: built, installed with apt-get, run and removed.
scripts/package.sh --check
