#!/usr/bin/env bash
# Packs the Windows programs for Windows users, from the mingw-w64 cross build:
#   build-windows/package/zovprog-setup-VERSION.exe   NSIS installer: the programs, a
#       Start-menu entry for the wizard, an uninstaller (resources/windows/installer.nsi)
#   build-windows/package/zovprog-VERSION-windows.zip  the same programs in one folder
# The programs are stripped. A program of the list that the build does not make is left
# out, with a note. Installs what is missing (mingw-w64, NSIS).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${ZOV_WINDOWS_BUILD_DIR:-build-windows}
# The programs a Windows user gets: the one list that both packages and the installer's
# test take.
programs=(zovprog zovflash zovimg)
wizard=zovprog

ZOV_WITH_WINDOWS=1 scripts/install-deps.sh
[ -f "$out/build.ninja" ] || cmake --preset windows -B "$out" > /dev/null
targets=$(cmake --build "$out" --target help)
built=()
for program in "${programs[@]}"; do
    if grep -q "^$program: " <<< "$targets"; then
        built+=("$program")
    else
        echo "package-windows: this build makes no $program.exe; packed without it" >&2
    fi
done
cmake --build "$out" -j "$(nproc)" --target "${built[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
package=$(realpath -m "$out/package")
folder=$package/zovprog-$version
rm -rf "$package"
mkdir -p "$folder"
for program in "${built[@]}"; do
    x86_64-w64-mingw32-strip -o "$folder/$program.exe" "$out/bin/$program.exe"
done

# The installer's file list, from the programs packed.
files=$package/files.nsh
{
    echo '!macro InstallPrograms'
    for program in "${built[@]}"; do
        echo "    File \"$folder/$program.exe\""
    done
    echo '!macroend'
    echo '!macro DeletePrograms'
    for program in "${built[@]}"; do
        echo "    Delete \"\$INSTDIR\\$program.exe\""
    done
    echo '!macroend'
    if [[ " ${built[*]} " == *" $wizard "* ]]; then
        echo "!define WIZARD $wizard.exe"
    fi
} > "$files"
makensis -V2 -DVERSION="$version" -DOUT_FILE="$package/zovprog-setup-$version.exe" \
    -DFILES="$files" resources/windows/installer.nsi
(cd "$package" && python3 -m zipfile -c "zovprog-$version-windows.zip" "zovprog-$version")
printf '%s\n' "${built[@]}" > "$package/programs.txt"
ls -l "$package"
