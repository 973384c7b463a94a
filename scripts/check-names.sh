#!/usr/bin/env bash
# Checks the names of locals (camelCase: `port`, `dataMod`) and parameters (PascalCase:
# `Port`, `Image`) with clang-tidy's readability-identifier-naming, on the C++ files that
# differ from main, or on the files and folders given (a folder: its .cpp files and the
# headers they include from it; Windows-only files are left to the Windows build). Uses
# build/compile_commands.json (scripts/build.sh makes it); JOBS files at a time (default 4).
# scripts/test.sh runs it over the folders whose names all follow the rule.
#   scripts/check-names.sh                       # the files changed since main
#   scripts/check-names.sh src/bench/port_run.cpp  # those files
#   scripts/check-names.sh src/link src/text     # those folders
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || { echo "check-names: build first (scripts/build.sh)" >&2; exit 2; }
files=()
folders=()
if [ $# -gt 0 ]; then
    for arg in "$@"; do
        if [ -d "$arg" ]; then
            folders+=("${arg%/}")
            mapfile -t -O "${#files[@]}" files < <(find "$arg" -maxdepth 1 -name '*.cpp' \
                ! -name '*_win32.cpp' | sort)
        else
            files+=("$arg")
        fi
    done
else
    mapfile -t files < <({ git diff --name-only main...HEAD; git diff --name-only HEAD; } |
        grep -E '\.cpp$' | grep -v '_win32\.cpp$' | sort -u |
        while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "check-names: no C++ files to check"
    exit 0
fi
config='{CheckOptions: [
  {key: readability-identifier-naming.LocalVariableCase, value: camelBack},
  {key: readability-identifier-naming.LocalConstantCase, value: camelBack},
  {key: readability-identifier-naming.LocalPointerCase, value: camelBack},
  {key: readability-identifier-naming.LocalConstantPointerCase, value: camelBack},
  {key: readability-identifier-naming.ParameterCase, value: CamelCase},
  {key: readability-identifier-naming.ConstantParameterCase, value: CamelCase},
  {key: readability-identifier-naming.PointerParameterCase, value: CamelCase},
  {key: readability-identifier-naming.ConstantPointerParameterCase, value: CamelCase}]}'
# The headers of the folders named; none else (a header of another folder is its own).
headers='^$'
if [ ${#folders[@]} -gt 0 ]; then
    headers="($(IFS='|'; echo "${folders[*]}"))/[^/]*\.h$"
fi
export config headers
# Only this check's findings; the compiler's own warnings are the build's business.
out=$(printf '%s\n' "${files[@]}" | xargs -P "${JOBS:-4}" -I{} sh -c \
    'clang-tidy -p build --quiet --checks="-*,readability-identifier-naming" \
        --header-filter="$headers" --config="$config" "{}" 2>/dev/null || true' |
    grep -E 'warning: invalid case style' | sort -u || true)
if [ -n "$out" ]; then
    echo "$out"
    exit 1
fi
echo "check-names: ${#files[@]} files, every local camelCase and every parameter PascalCase"
