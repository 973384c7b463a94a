#!/usr/bin/env bash
# Checks local variable names (camelCase: `port`, `dataMod`) with clang-tidy's
# readability-identifier-naming, on the C++ files that differ from main, or on the files
# given. Uses build/compile_commands.json (scripts/build.sh makes it). A few seconds a
# file, a minute on a loaded machine: a step before a commit, not a CI step. Older code
# still has PascalCase locals; they are renamed when the file is touched.
#   scripts/check-names.sh                       # the files changed since main
#   scripts/check-names.sh src/app/port_run.cpp  # those files
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || { echo "check-names: build first (scripts/build.sh)" >&2; exit 2; }
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <({ git diff --name-only main...HEAD; git diff --name-only HEAD; } |
        grep -E '\.cpp$' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "check-names: no C++ files to check"
    exit 0
fi
config='{CheckOptions: [
  {key: readability-identifier-naming.LocalVariableCase, value: camelBack},
  {key: readability-identifier-naming.LocalConstantCase, value: camelBack},
  {key: readability-identifier-naming.LocalPointerCase, value: camelBack},
  {key: readability-identifier-naming.LocalConstantPointerCase, value: camelBack}]}'
status=0
for f in "${files[@]}"; do
    # Only this check's findings; the compiler's own warnings are the build's business.
    out=$(clang-tidy -p build --quiet --checks='-*,readability-identifier-naming' \
        --config="$config" "$f" 2>/dev/null | grep -E 'warning: invalid case style' || true)
    if [ -n "$out" ]; then
        echo "$out"
        status=1
    fi
done
[ $status -eq 0 ] && echo "check-names: ${#files[@]} files, every local name camelCase"
exit $status
