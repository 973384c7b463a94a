# Sourced. Lets the kernel run arm64 programs under QEMU's user mode (binfmt_misc), as a
# chroot into an arm64 root needs: every program started there is arm64. The registration
# is that of Debian's qemu-user-static, with its F flag: the emulator is opened at once, so
# it runs them inside a root that holds none. The tests of the arm64 build do not need
# this (they start the emulator themselves); only the arm64 root does.
#   binfmt_aarch64_start   registers it unless it is there (as root)
#   binfmt_aarch64_stop    takes back what binfmt_aarch64_start did, nothing more
zov_binfmt_dir=/proc/sys/fs/binfmt_misc
zov_binfmt_mounted=""
zov_binfmt_registered=""

binfmt_aarch64_start() {
    local conf=/usr/lib/binfmt.d/qemu-aarch64.conf
    [ -f "$conf" ] || { echo "binfmt: $conf missing (package qemu-user-static)" >&2; return 1; }
    if ! mountpoint -q "$zov_binfmt_dir"; then
        mount -t binfmt_misc binfmt_misc "$zov_binfmt_dir" || {
            echo "binfmt: cannot mount $zov_binfmt_dir (needs root, and a kernel or container that allows it)" >&2
            return 1
        }
        zov_binfmt_mounted=1
    fi
    local name
    name=$(cut -d: -f2 "$conf")
    if [ ! -e "$zov_binfmt_dir/$name" ]; then
        # The line as systemd-binfmt would write it.
        grep -v '^#' "$conf" > "$zov_binfmt_dir/register" || return 1
        zov_binfmt_registered=$name
    fi
}

binfmt_aarch64_stop() {
    if [ -n "$zov_binfmt_registered" ]; then
        echo -1 > "$zov_binfmt_dir/$zov_binfmt_registered" || true
        zov_binfmt_registered=""
    fi
    if [ -n "$zov_binfmt_mounted" ]; then
        umount "$zov_binfmt_dir" || true
        zov_binfmt_mounted=""
    fi
}
