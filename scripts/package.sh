#!/usr/bin/env bash
# Builds the Debian package build/zovprog_VERSION_ARCH.deb (building what is missing first).
# --check, as CI does: lintian (installed if missing) must find no error and no warning;
# then installs it on this machine with apt-get and checks what it installed
# (scripts/package-check.sh), then removes it.
# ZOV_PACKAGE_MAINTAINER="Name <address>" names the package's maintainer.
# --check-fresh: the same check inside a fresh Debian 12 root made with debootstrap, so that
# the package's dependencies are shown to resolve from Debian alone (needs root and the
# network; about 2 minutes). The root is deleted afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
if [ -n "${ZOV_PACKAGE_MAINTAINER:-}" ]; then
    cmake build -DZOV_PACKAGE_MAINTAINER="$ZOV_PACKAGE_MAINTAINER" >/dev/null
    cmake --build build >/dev/null
fi
rm -f build/zovprog_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/zovprog_*.deb)
echo "package.sh: built $deb"
image=build/resources/default_image.zov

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

case "${1:-}" in
    "") ;;
    --check) lint; scripts/package-check.sh "$deb" "$image" ;;
    --check-fresh)
        [ "$(id -u)" -eq 0 ] || { echo "package.sh: --check-fresh needs root" >&2; exit 1; }
        command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
        root=$(mktemp -d /var/tmp/zov-fresh.XXXXXX)
        unmount() {
            for m in dev/pts dev proc; do
                mountpoint -q "$root/$m" && umount "$root/$m"
            done
            rm -rf --one-file-system "$root"
        }
        trap unmount EXIT
        debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 ||
            { cat "$root.log" >&2; exit 1; }
        rm -f "$root.log"
        mount --bind /proc "$root/proc"
        mount --bind /dev "$root/dev"
        mount --bind /dev/pts "$root/dev/pts"
        mkdir -p "$root/check/lib"
        cp "$deb" "$image" scripts/package-check.sh "$root/check/"
        cp scripts/lib/sim_port.sh "$root/check/lib/"
        # desktop-file-utils only checks the menu entry; it is not one of the package's needs.
        chroot "$root" /bin/bash -c "export DEBIAN_FRONTEND=noninteractive && apt-get update -qq &&
            apt-get install -y -qq desktop-file-utils >/dev/null &&
            cd /check && ./package-check.sh ./$(basename "$deb") ./$(basename "$image")"
        echo "package.sh: checked in a fresh Debian 12 root"
        ;;
    *) echo "usage: scripts/package.sh [--check | --check-fresh]" >&2; exit 2 ;;
esac
