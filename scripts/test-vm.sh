#!/usr/bin/env bash
# zovflash on real serial drivers: Debian's own kernel booted under QEMU (software
# emulation, no KVM) from a busybox initramfs, programming zovsim on this machine through
# an emulated UART (8250 driver on x86-64, PL011 on arm64) and an emulated FTDI USB adapter
# (ftdi_sio), with USB plug and unplug from QEMU's monitor. Each case is checked here
# against the simulator's memory dump and report (tests/vm/vm_cases.py).
#
#   scripts/test-vm.sh [--arch amd64|arm64] [--bin DIR] [--keep DIR] [CASE...]
#
# --bin names the folder of the guest's zovflash (default build/bin, built if missing);
# zovsim and zovimg always come from build/bin. --keep leaves the console log, the
# simulators' dumps and reports there. CASE limits the run to the named cases.
# Installs what is missing; the unpacked kernel is kept in /var/cache/zovprog-vm.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
arch=amd64
bin=""
keep=""
cases=()
while [ $# -gt 0 ]; do
    case $1 in
        --arch) arch=$2; shift 2 ;;
        --bin) bin=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        -*) echo "test-vm: unknown option $1" >&2; exit 2 ;;
        *) cases+=("$1"); shift ;;
    esac
done
case $arch in
    amd64 | arm64) ;;
    *) echo "test-vm: --arch is amd64 or arm64" >&2; exit 2 ;;
esac
started=$(date +%s)

ZOV_WITH_VM=1 scripts/install-deps.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ "$arch" = arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
    $sudo apt-get update -qq
fi

# The host's simulator and image tool, and the guest's zovflash.
if [ ! -x build/bin/zovsim ] || [ ! -x build/bin/zovimg ] || { [ -z "$bin" ] && [ ! -x build/bin/zovflash ]; }; then
    [ -f build/build.ninja ] || cmake --preset default > /dev/null
    cmake --build build -j "$(nproc)" --target zovsim zovimg zovflash
fi
bin=$(cd "${bin:-build/bin}" && pwd)
[ -x "$bin/zovflash" ] || { echo "test-vm: no zovflash in $bin" >&2; exit 1; }

# shellcheck source=lib/vm_kernel.sh
source scripts/lib/vm_kernel.sh
kernel=$(vm_kernel "$arch")
echo "test-vm: kernel $(cat "$kernel/version") ready after $(($(date +%s) - started)) s"

work=$(mktemp -d /tmp/zov-vm.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# The initramfs: busybox, the modules in load order, zovflash with its libraries, the
# agent that runs the host's commands.
initrd=$work/initrd
mkdir -p "$initrd"/{bin,sbin,dev,proc,sys,tmp,zov/bin,zov/modules}
case $arch in
    amd64)
        busybox_bin=/bin/busybox
        modules=(usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio)
        ;;
    arm64)
        # busybox-static for arm64, from its own package (no host tool runs it), kept
        # beside the kernel.
        busybox_bin=$VM_CACHE/arm64/busybox-$(apt-cache show busybox-static:arm64 | awk '/^Version:/ {print $2; exit}')
        if [ ! -x "$busybox_bin" ]; then
            (cd "$work" && chmod 0777 . && apt-get download -qq busybox-static:arm64)
            dpkg-deb -x "$work"/busybox-static_*_arm64.deb "$work/busybox-arm64"
            cp "$work/busybox-arm64/bin/busybox" "$busybox_bin"
        fi
        modules=(usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio virtio_mmio virtio_console)
        ;;
esac
cp "$busybox_bin" "$initrd/bin/busybox"
vm_modules "$kernel" "${modules[@]}" > "$initrd/zov/modules.load"
while read -r m; do
    mkdir -p "$initrd/zov/modules/$(dirname "$m")"
    cp "$kernel/modules/$m" "$initrd/zov/modules/$m"
done < "$initrd/zov/modules.load"
cp tests/vm/guest/init "$initrd/init"
cp tests/vm/guest/agent "$initrd/zov/agent"
cp tests/vm/guest/by-id "$initrd/zov/bin/by-id"
cp "$bin/zovflash" "$initrd/zov/bin/zovflash"
# The guest's own look at a port's modem lines, static so that it needs nothing more.
case $arch in
    amd64) cc=cc ;;
    arm64) cc=aarch64-linux-gnu-gcc ;;
esac
$cc -static -Os -Wall -Wextra -o "$initrd/zov/bin/port_lines" tests/vm/guest/port_lines.c
# The libraries that the program names, where this machine's loader (or, for another
# architecture, its multiarch folder) finds them, at the same paths in the guest.
case $arch in
    amd64) libdirs=(/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu); loader=/lib64/ld-linux-x86-64.so.2 ;;
    arm64) libdirs=(/lib/aarch64-linux-gnu /usr/lib/aarch64-linux-gnu); loader=/lib/ld-linux-aarch64.so.1 ;;
esac
needed() { LC_ALL=C readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
declare -A seen=()
queue=("$bin/zovflash")
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for lib in $(needed "$file"); do
        [ -z "${seen[$lib]:-}" ] || continue
        seen[$lib]=1
        found=""
        for d in "${libdirs[@]}"; do
            if [ -e "$d/$lib" ]; then found=$d/$lib; break; fi
        done
        [ -n "$found" ] || { echo "test-vm: $lib (needed by $file) not found" >&2; exit 1; }
        mkdir -p "$initrd$(dirname "$found")"
        cp -L "$found" "$initrd$found"
        queue+=("$found")
    done
done
mkdir -p "$initrd$(dirname "$loader")"
cp -L "$loader" "$initrd$loader"
ZOVIMG=$root/build/bin/zovimg python3 tests/vm/vm_cases.py images "$initrd/zov/img"
(cd "$initrd" && find . | cpio -o -H newc --quiet) > "$work/initrd.cpio"
echo "test-vm: initramfs $(($(stat -c %s "$work/initrd.cpio") / 1024 / 1024)) MiB after $(($(date +%s) - started)) s"

args=(--arch "$arch" --kernel "$kernel/vmlinuz" --initrd "$work/initrd.cpio"
    --sim "$root/build/bin/zovsim" --work "$work")
[ -z "$keep" ] || args+=(--keep "$keep")
python3 tests/vm/vm_cases.py "${args[@]}" "${cases[@]}"
echo "test-vm: done in $(($(date +%s) - started)) s"
