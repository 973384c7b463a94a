#!/usr/bin/env bash
# Usage: install_layout_test.sh BUILD_DIR wizard|tools [EMULATOR ...]
# EMULATOR: what runs the installed programs of a cross-build (qemu-aarch64-static).
set -euo pipefail
build=$1
with=$2
run=("${@:3}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "install_layout: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for tool in zovflash zovsim zovimg; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool missing"
    "${run[@]}" "$prefix/bin/$tool" --help >/dev/null || fail "installed $tool --help failed"
done

[ "$with" = wizard ] || exit 0

[ -x "$prefix/bin/zovprog" ] || fail "bin/zovprog missing"
# What ldd does, through the emulator too: the loader lists the libraries it finds.
libraries=$(LD_TRACE_LOADED_OBJECTS=1 "${run[@]}" "$prefix/bin/zovprog")
if grep -q 'not found' <<<"$libraries"; then
    fail "installed zovprog misses libraries: $(grep 'not found' <<<"$libraries")"
fi

entry="$prefix/share/applications/zovprog.desktop"
[ -f "$entry" ] || fail "share/applications/zovprog.desktop missing"
desktop-file-validate "$entry" || fail "the menu entry is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no installed program"

icon_name=$(sed -n 's/^Icon=//p' "$entry")
icon="$prefix/share/icons/hicolor/128x128/apps/$icon_name.png"
[ -f "$icon" ] || fail "icon $icon missing"
# PNG signature, then the IHDR's width and height: 128 x 128 as its folder says.
[ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon is not a PNG"
[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = 0000008000000080 ] || fail "icon is not 128x128"
echo "install_layout: ok"
