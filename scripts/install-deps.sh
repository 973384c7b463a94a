#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, if any is missing.
set -euo pipefail

# The wizard: Qt, a font with the Polish letters, the menu entry's checker, and a real X
# server driven by mouse clicks for its end-to-end tests (ImageMagick reads colours off it,
# xprop window properties, xclip the text selected in a message box, a window manager
# closes windows and gives pictures their title bar); tmux for a terminal that closes
# under zovflash; jq for the README's query over a station's record file.
apt_options=()
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev python3
    qt6-base-dev fonts-dejavu-core desktop-file-utils xvfb xdotool imagemagick x11-utils tmux
    xclip openbox jq)
# The names of locals and parameters are checked with clang-tidy (scripts/check-names.sh).
packages+=(clang-tidy)
# The about window's date follows the user's locale; its tests use these two.
packages+=(locales)
test_locales=(pl_PL en_US)
# The benchmark's timers and the X tools that time the wizard's window; clang's libFuzzer
# for the fuzz targets.
if [ "${ZOV_WITH_BENCH:-0}" = 1 ]; then
    packages+=(time hyperfine x11-utils)
fi
if [ "${ZOV_WITH_FUZZ:-0}" = 1 ]; then
    packages+=(clang libclang-rt-dev)
fi
# The Windows cross-build and its tests under Wine (scripts/test-windows.sh); NSIS for the
# installer (scripts/package-windows.sh).
if [ "${ZOV_WITH_WINDOWS:-0}" = 1 ]; then
    packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64 nsis)
    # The wizard's windows under Wine: Wine's own fonts (Tahoma with the Polish letters).
    packages+=(fonts-wine)
    # Wine recommends desktop pieces (sound, ...) that the tests never use.
    apt_options+=(--no-install-recommends)
fi
# The arm64 cross-build (scripts/build-arm64.sh): Debian's cross compiler and the arm64
# packages of multiarch; its tests under QEMU's user mode, and its package checked in an
# arm64 root that mmdebstrap makes (arch-test: its check that arm64 programs run here).
if [ "${ZOV_WITH_ARM64:-0}" = 1 ]; then
    packages+=(crossbuild-essential-arm64 qt6-base-dev:arm64 libgtest-dev:arm64
        libgmock-dev:arm64 qemu-user-static mmdebstrap arch-test)
fi
# The cases on real serial drivers in a VM (scripts/test-vm.sh): QEMU for both machines,
# busybox and cpio for the initramfs; none of QEMU's desktop recommendations.
if [ "${ZOV_WITH_VM:-0}" = 1 ]; then
    packages+=(qemu-system-x86 qemu-system-arm busybox-static cpio)
    apt_options+=(--no-install-recommends)
fi
# The Debian package: man pages from --help, its library dependencies, Debian's checks.
packages+=(help2man dpkg-dev lintian)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [ "${ZOV_WITH_ARM64:-0}" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
        $sudo dpkg --add-architecture arm64
    fi
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 "${apt_options[@]}" "${missing[@]}"
fi

for l in "${test_locales[@]}"; do
    locale -a | grep -x "$l.utf8" >/dev/null || $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
done
