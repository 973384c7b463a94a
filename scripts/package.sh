#!/usr/bin/env bash
# Builds the Debian package build/zovprog_VERSION_ARCH.deb (building what is missing first).
# --check, as CI does: lintian (installed if missing) must find no error and no warning;
# then installs it on this machine with apt-get and checks what it installed
# (scripts/package-check.sh), then removes it.
# ZOV_PACKAGE_MAINTAINER="Name <address>" names the package's maintainer.
# --check-fresh: the same check inside a fresh Debian 12 root made with debootstrap, so that
# the package's dependencies are shown to resolve from Debian alone (needs root and the
# network; about 2 minutes). The root is deleted afterwards.
# --arch arm64: the package of the arm64 cross-build, build-arm64/zovprog_VERSION_arm64.deb
# (scripts/build-arm64.sh); its --check is lintian and the same check inside an arm64
# Debian 12 root under QEMU's user mode (needs root; the root is made once per machine with
# mmdebstrap, which needs the network, and kept in /var/cache/zovprog).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/package_root.sh
arch=""
mode=""
while [ $# -gt 0 ]; do
    case "$1" in
        --arch) arch=${2:-}; shift 2 ;;
        --check | --check-fresh) mode=$1; shift ;;
        *) mode=bad; break ;;
    esac
done
if [ "$mode" = bad ] || { [ -n "$arch" ] && [ "$arch" != arm64 ]; } ||
    { [ "$arch" = arm64 ] && [ "$mode" = --check-fresh ]; }; then
    echo "usage: scripts/package.sh [--arch arm64] [--check | --check-fresh]" >&2
    echo "       (--check-fresh is for the build machine's own architecture)" >&2
    exit 2
fi
if [ "$arch" = arm64 ]; then
    out=build-arm64
    scripts/build-arm64.sh >/dev/null
else
    out=build
    scripts/build.sh >/dev/null
fi
if [ -n "${ZOV_PACKAGE_MAINTAINER:-}" ]; then
    cmake "$out" -DZOV_PACKAGE_MAINTAINER="$ZOV_PACKAGE_MAINTAINER" >/dev/null
    cmake --build "$out" >/dev/null
fi
rm -f "$out"/zovprog_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/zovprog_*.deb)
echo "package.sh: built $deb"
image=$out/resources/default_image.zov

# Debian's own checks of the package: no error and no warning.
lint() {
    command -v lintian >/dev/null ||
        { ${SUDO:-} apt-get install -y -qq -o DPkg::Lock::Timeout=900 lintian >/dev/null; }
    local code=0 log
    log=$(mktemp)
    lintian --fail-on error,warning "$deb" >"$log" 2>&1 || code=$?
    # Lintian says it would rather not run as root; CI runs as root.
    grep -v '^running with root privileges' "$log" || true
    rm -f "$log"
    [ "$code" -eq 0 ] || { echo "package.sh: lintian found errors or warnings in $deb" >&2; exit 1; }
    echo "package.sh: lintian: no error, no warning"
}

case "$arch:$mode" in
    *:) ;;
    :--check) lint; scripts/package-check.sh "$deb" "$image" ;;
    :--check-fresh)
        [ "$(id -u)" -eq 0 ] || { echo "package.sh: --check-fresh needs root" >&2; exit 1; }
        command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
        root=$(mktemp -d /var/tmp/zov-fresh.XXXXXX)
        trap 'remove_root "$root"' EXIT
        debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 ||
            { cat "$root.log" >&2; exit 1; }
        rm -f "$root.log"
        # desktop-file-utils only checks the menu entry; it is not one of the package's needs.
        check_in_root "$root" "$deb" "$image" \
            "apt-get update -qq && apt-get install -y -qq desktop-file-utils >/dev/null"
        echo "package.sh: checked in a fresh Debian 12 root"
        ;;
    arm64:--check)
        [ "$(id -u)" -eq 0 ] || { echo "package.sh: the arm64 check needs root" >&2; exit 1; }
        lint
        . scripts/lib/qemu_binfmt.sh
        root=$(mktemp -d /var/tmp/zov-arm64.XXXXXX)
        trap 'remove_root "$root"; binfmt_aarch64_stop' EXIT
        binfmt_aarch64_start
        tar=$(arm64_root_tar "$deb")
        tar -xf "$tar" -C "$root"
        # Its apt lists are as old as the root: read again only if the package needs what
        # they cannot give.
        check_in_root "$root" "$deb" "$image" \
            "{ apt-get install -s -qq /check/$(basename "$deb") >/dev/null 2>&1 || apt-get update -qq; }"
        echo "package.sh: checked in an arm64 Debian 12 root under QEMU"
        ;;
esac
