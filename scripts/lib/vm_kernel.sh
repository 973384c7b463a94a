# shellcheck shell=bash
# Debian's own kernel for the VM cases, taken from the package registry with apt-get and
# kept unpacked between runs on the same machine. Sourced by scripts/test-vm.sh.
#
# vm_kernel ARCH: prints the folder that holds vmlinuz, modules/ (the kernel's module tree
# with its modules.dep) and version. ARCH is amd64 or arm64.

VM_CACHE=${ZOV_VM_CACHE:-/var/cache/zovprog-vm}

# The versioned package that the meta package depends on (linux-image-6.1.0-NN-amd64),
# from the package lists; they are refreshed once when they do not know it.
vm_kernel_package() {
    local meta=$1 pkg
    pkg=$(apt-cache depends "$meta" 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}')
    if [ -z "$pkg" ]; then
        apt-get update -qq >&2
        pkg=$(apt-cache depends "$meta" 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}')
    fi
    [ -n "$pkg" ] || { echo "vm: no kernel package behind $meta" >&2; return 1; }
    echo "$pkg"
}

vm_kernel() {
    local arch=$1 meta pkg version dir tmp deb release
    meta=linux-image-$arch
    [ "$arch" = amd64 ] || meta=linux-image-$arch:$arch
    pkg=$(vm_kernel_package "$meta") || return 1
    pkg=${pkg%%:*}
    # The package's version too: a security update keeps the package's name.
    version=$(apt-cache show "$pkg:$arch" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
    dir=$VM_CACHE/$arch/$pkg-$version
    if [ -f "$dir/ready" ]; then
        echo "$dir"
        return 0
    fi
    echo "vm: taking $pkg $version from the package registry" >&2
    tmp=$(mktemp -d)
    # apt's download user cannot write into a root-owned temporary folder.
    chmod 0777 "$tmp"
    (cd "$tmp" && apt-get download -qq "$pkg:$arch=$version" >&2) || { rm -rf "$tmp"; return 1; }
    deb=$(ls "$tmp"/*.deb)
    dpkg-deb -x "$deb" "$tmp/root"
    release=$(ls "$tmp/root/lib/modules")
    mkdir -p "$dir.tmp"
    rm -rf "${dir:?}.tmp"/*
    cp "$tmp"/root/boot/vmlinuz-* "$dir.tmp/vmlinuz"
    mv "$tmp/root/lib/modules/$release" "$dir.tmp/modules"
    echo "$release" > "$dir.tmp/version"
    # The package leaves modules.dep to the installing system's depmod; busybox has one.
    mkdir -p "$tmp/depmod/lib/modules"
    ln -s "$dir.tmp/modules" "$tmp/depmod/lib/modules/$release"
    busybox depmod -b "$tmp/depmod" "$release"
    rm -rf "$tmp"
    touch "$dir.tmp/ready"
    rm -rf "$dir"
    mv "$dir.tmp" "$dir"
    echo "$dir"
}

# vm_modules KERNEL_DIR MODULE...: prints the module files to load, in load order (each
# after the modules it depends on, each once), as paths under KERNEL_DIR/modules.
vm_modules() {
    local dir=$1
    shift
    awk -v want="$*" '
        BEGIN { n = split(want, w, " ") }
        {
            file = $1; sub(/:$/, "", file)
            name = file; sub(/.*\//, "", name); sub(/\.ko(\.[a-z]+)?$/, "", name)
            gsub(/_/, "-", name)
            deps[name] = ""
            for (i = NF; i >= 2; i--) deps[name] = deps[name] " " $i
            path[name] = file
            byfile[file] = name
        }
        function load(name,   d, k, m, parts) {
            if (done[name]) return
            done[name] = 1
            m = split(deps[name], parts, " ")
            for (k = 1; k <= m; k++) load(byfile[parts[k]])
            print path[name]
        }
        END {
            for (i = 1; i <= n; i++) {
                name = w[i]; gsub(/_/, "-", name)
                if (!(name in path)) { print "vm: no module " w[i] > "/dev/stderr"; exit 1 }
                load(name)
            }
        }' "$dir/modules/modules.dep"
}
