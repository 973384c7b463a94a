#!/usr/bin/env bash
# package-check.sh DEB IMAGE: installs DEB with apt-get, runs the installed zovflash --help,
# checks the menu entry and icon and starts the installed wizard, programs the installed
# zovsim with the installed zovflash and compares its memory with IMAGE (a container), then
# removes the package and checks that none of its files is left.
set -euo pipefail
. "$(dirname "$0")/lib/sim_port.sh"
deb=$(realpath "$1")
image=$(realpath "$2")
fail() { echo "package-check.sh: $*" >&2; exit 1; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

if dpkg-query -W -f='${Status}' zovprog 2>/dev/null | grep -q 'install ok installed'; then
    fail "zovprog is installed already; remove it first (apt-get remove zovprog)"
fi
work=$(mktemp -d)
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

$sudo apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg-query -L zovprog >"$work/files"

for tool in zovflash zovsim zovimg; do
    [ -x "/usr/bin/$tool" ] || fail "/usr/bin/$tool missing"
    [ -f "/usr/share/man/man1/$tool.1.gz" ] || fail "man page of $tool missing"
done
/usr/bin/zovflash --help | grep -q -- '--ports-from' || fail "installed zovflash --help"
[ -f /usr/share/man/man1/zovprog.1.gz ] || fail "man page of zovprog missing"
for doc in README.md copyright changelog.gz; do
    [ -f "/usr/share/doc/zovprog/$doc" ] || fail "/usr/share/doc/zovprog/$doc missing"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    /usr/share/doc/zovprog/copyright || fail "copyright is not in the machine-readable form"
# The pages read as written for a person: no annotations of the option parser left, each
# example on its own line, and zovimg's commands with their options.
for tool in zovflash zovsim zovimg; do
    zcat "/usr/share/man/man1/$tool.1.gz" >"$work/$tool.1"
    if grep -E 'Excludes:|Needs:|:INT in|Positionals:|Subcommands:| TEXT( |$)| REQUIRED' "$work/$tool.1"; then
        fail "the man page of $tool keeps the option parser's annotations"
    fi
done
grep -q 'build\\-time' "$work/zovimg.1" || fail "the man page of zovimg lacks the pack options"
awk '/^\.SH EXAMPLES/ { on = 1; next } /^\.SH/ { on = 0 } on && /^zovflash .*zovflash/' \
    "$work/zovflash.1" | grep -q . && fail "the man page of zovflash runs two examples together"

# The wizard, its menu entry and icon; the wizard must start from the installed files
# (its Qt libraries came with the package's dependencies) and keep its window open.
[ -x /usr/bin/zovprog ] || fail "/usr/bin/zovprog missing"
desktop-file-validate /usr/share/applications/zovprog.desktop || fail "menu entry missing or invalid"
[ -f /usr/share/icons/hicolor/128x128/apps/zovprog.png ] || fail "icon missing"
code=0
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/zovprog) >"$work/wizard.out" 2>&1 || code=$?
[ "$code" -eq 124 ] || fail "installed zovprog ended with $code: $(cat "$work/wizard.out")"

/usr/bin/zovsim --dump "$work/memory.hex" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
port=$(sim_port "$work/sim.out") || fail "the installed zovsim did not start: $(cat "$work/sim.err")"
/usr/bin/zovflash --port "$port" --yes >"$work/flash.out" 2>&1 || fail "installed zovflash: exit $?: $(cat "$work/flash.out")"
kill -TERM "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
/usr/bin/zovimg unpack "$image" -o "$work/image.hex" >/dev/null
cmp -s "$work/image.hex" "$work/memory.hex" || fail "the device's memory differs from the image"
echo "package-check.sh: installed programs programmed the simulator"

$sudo apt-get remove -y -qq --purge zovprog >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
while read -r file; do
    if [ -f "$file" ] || [ -L "$file" ]; then
        fail "$file is left after removal"
    fi
done <"$work/files"
echo "package-check.sh: installed, ran and removed cleanly"
