#!/usr/bin/env bash
# Each program is one file to ship: it imports the system's own DLLs only, none of the
# compiler's runtime (libstdc++, libgcc, winpthread).
# Usage: system_dlls_only_test.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
system='^(ADVAPI32|COMCTL32|COMDLG32|GDI32|KERNEL32|msvcrt|ole32|OLEAUT32|SHELL32|USER32|WS2_32|SETUPAPI|bcrypt|api-ms-win-.*)\.dll$'
status=0
for exe in "$@"; do
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$dlls" ] || { echo "$exe: no imports read" >&2; status=1; continue; }
    while read -r dll; do
        if ! [[ $dll =~ $system ]]; then
            echo "$(basename "$exe") needs $dll, which Windows does not carry" >&2
            status=1
        fi
    done <<<"$dlls"
    echo "$(basename "$exe"): $(echo $dlls)"
done
exit $status
