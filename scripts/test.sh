#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The whole suite once more under AddressSanitizer + UndefinedBehaviorSanitizer.
scripts/test-asan.sh
# The threaded tests once more under ThreadSanitizer.
scripts/test-tsan.sh
# Each fuzz target for a short while (clang, AddressSanitizer + UndefinedBehaviorSanitizer).
scripts/fuzz.sh 20
# The Windows build (mingw-w64), its tests under Wine, zovflash.exe programming zovsim.
scripts/test-windows.sh
# The arm64 build, its tests under QEMU's user mode (zovflash programming the native zovsim)
# and its package checked in an arm64 root.
scripts/test-arm64.sh
# The Debian package: built, installed with apt-get, run and removed.
scripts/package.sh --check
