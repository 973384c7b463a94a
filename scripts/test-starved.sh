#!/usr/bin/env bash
# test-starved.sh [SHARE] [BUILD_DIR] [-- CTEST_ARGS...]: runs the suite of BUILD_DIR (build)
# with ctest -j2 inside a CPU cgroup held to SHARE percent of one CPU (default 50), with a
# busy loop beside it in the same group, as a slow and busy CI machine would. It finds
# tests that depend on how fast the machine is. Needs root and cgroup v1 or v2.
set -euo pipefail
cd "$(dirname "$0")/.."
share=${1:-50}
build=${2:-build}
shift $(($# > 2 ? 2 : $#))
[ "${1:-}" = -- ] && shift
[ "$(id -u)" -eq 0 ] || { echo "test-starved.sh: needs root" >&2; exit 1; }

period=100000
quota=$((period * share / 100))
if [ -d /sys/fs/cgroup/cpu ] && [ -f /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
    group=/sys/fs/cgroup/cpu/zov-starved-$$
    mkdir "$group"
    echo "$period" >"$group/cpu.cfs_period_us"
    echo "$quota" >"$group/cpu.cfs_quota_us"
else
    grep -qw cpu /sys/fs/cgroup/cgroup.subtree_control ||
        echo +cpu >/sys/fs/cgroup/cgroup.subtree_control
    group=/sys/fs/cgroup/zov-starved-$$
    mkdir "$group"
    echo "$quota $period" >"$group/cpu.max"
fi
busy=""
cleanup() {
    [ -n "$busy" ] && kill "$busy" 2>/dev/null
    # The group can go only once it is empty: the shell leaves it for its parent first.
    echo $$ >"$(dirname "$group")/cgroup.procs"
    sleep 0.2
    rmdir "$group" 2>/dev/null || true
}
trap cleanup EXIT
echo $$ >"$group/cgroup.procs"
(while :; do :; done) &
busy=$!
echo "test-starved.sh: $build at $share % of one CPU, with a busy loop beside it"
started=$SECONDS
code=0
ctest --test-dir "$build" -j2 --output-on-failure "$@" || code=$?
echo "test-starved.sh: ctest exit $code after $((SECONDS - started)) s"
exit "$code"
