# Sourced by scripts/package.sh: a Debian root to check the package in.
#   check_in_root ROOT DEB IMAGE [PREPARE]   runs scripts/package-check.sh on DEB in ROOT
#       (a chroot with this machine's /proc, /dev and /dev/pts), after the shell command
#       PREPARE, if any, in the root; unmounts again whatever happens
#   remove_root ROOT                         unmounts and deletes ROOT
#   arm64_root_tar DEB                       prints the cached arm64 root for DEB, making
#       it first if it is missing (mmdebstrap; needs root, the network and binfmt)
zov_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

unmount_root() {
    local m
    for m in dev/pts dev proc; do
        if mountpoint -q "$1/$m"; then umount "$1/$m"; fi
    done
}

remove_root() {
    unmount_root "$1"
    rm -rf --one-file-system "$1"
}

check_in_root() {
    local root=$1 deb=$2 image=$3 prepare=${4:-true}
    mount --bind /proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mkdir -p "$root/check/lib"
    cp "$deb" "$image" "$zov_scripts/package-check.sh" "$root/check/"
    cp "$zov_scripts/lib/sim_port.sh" "$root/check/lib/"
    local code=0
    chroot "$root" /bin/bash -c "export DEBIAN_FRONTEND=noninteractive && $prepare &&
        cd /check && ./package-check.sh ./$(basename "$deb") ./$(basename "$image")" || code=$?
    unmount_root "$root"
    return "$code"
}

# The root holds minbase, desktop-file-utils (package-check.sh checks the menu entry with
# it) and the package's dependencies as they are now, so that a check on the same machine
# needs no network; its name changes with that list, and an older one is deleted.
arm64_root_tar() {
    local deb=$1 cache=${ZOV_ARM64_ROOT_CACHE:-/var/cache/zovprog} includes key tar
    includes="desktop-file-utils,$(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/ //g')"
    key=$(echo "bookworm minbase $includes" | sha256sum | cut -c1-12)
    tar=$cache/arm64-root-$key.tar
    if [ ! -f "$tar" ]; then
        mkdir -p "$cache"
        rm -f "$cache"/arm64-root-*.tar
        echo "package.sh: making the arm64 root ($includes), once per machine; about 4 min" >&2
        # The apt lists stay, for dependencies that the package gains later.
        mmdebstrap --arch=arm64 --variant=minbase --include="$includes" --format=tar \
            --skip=cleanup/apt/lists bookworm "$tar.part" http://deb.debian.org/debian \
            >"$cache/arm64-root.log" 2>&1 || { cat "$cache/arm64-root.log" >&2; rm -f "$tar.part"; return 1; }
        mv "$tar.part" "$tar"
    fi
    echo "$tar"
}
