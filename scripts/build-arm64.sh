#!/usr/bin/env bash
# Cross-builds the four programs and their tests for arm64 Linux into build-arm64/
# (executables in build-arm64/bin/, each also runnable here through build-arm64/emulated/,
# which starts it under qemu-aarch64-static). Installs what is missing: Debian's cross
# compiler and the arm64 packages of multiarch (dpkg --add-architecture arm64).
# The programs need the arm64 libraries of /usr/lib/aarch64-linux-gnu and the loader
# /lib/ld-linux-aarch64.so.1, as on an arm64 Debian machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ZOV_WITH_ARM64=1 scripts/install-deps.sh
cmake --preset arm64 >/dev/null
cmake --build build-arm64 -j "$(nproc)"
