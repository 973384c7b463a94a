#!/usr/bin/env bash
# The arm64 build, tested on an emulated arm64 CPU: cross-builds build-arm64/
# (scripts/build-arm64.sh), runs its unit, serial, simulator, end-to-end, window (offscreen)
# and install tests under qemu-aarch64-static, the end-to-end zovflash programming the
# x86-64 zovsim of build/ through pseudo-terminals; then builds the arm64 package and checks
# it inside an arm64 Debian root (scripts/package.sh --arch arm64 --check; needs root).
# Between the two, the arm64 programs run in a VM of Debian's arm64 kernel (scripts/test-vm.sh).
# The tests that need an X server (label xvfb) run in the native build only.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/build-arm64.sh
# The other end of the line: the native simulator.
[ -f build/build.ninja ] || cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target zovsim
echo "test-arm64: built after $(($(date +%s) - started)) s"
ctest --test-dir build-arm64 --output-on-failure -j "$(nproc)" -LE xvfb
echo "test-arm64: tests passed after $(($(date +%s) - started)) s"
# Debian's arm64 kernel in a VM: the arm64 zovflash through the PL011 UART and an FTDI
# adapter, against the native zovsim.
scripts/test-vm.sh --arch arm64 --bin build-arm64/bin
echo "test-arm64: VM cases passed after $(($(date +%s) - started)) s"
scripts/package.sh --arch arm64 --check
echo "test-arm64: done in $(($(date +%s) - started)) s"
