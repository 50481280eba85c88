#!/usr/bin/env bash
# Builds the Windows and Linux programs and packs each with its page, the telemetry sender and
# the player's instructions: dist/ffb_tray-windows-x64.zip and dist/ffb_tray-linux-x64.tar.gz.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

targets=(ffb_tray ffb_telemetry_send dashboard_page)
cmake --preset linux >/dev/null
cmake --build --preset linux --target "${targets[@]}"
cmake --preset windows >/dev/null
cmake --build --preset windows --target "${targets[@]}"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist

# Each package unpacks into one folder, ffb_tray/, which the player may put anywhere: the
# settings file is written beside the program.
pack() {  # platform build_dir strip_command executable_suffix
    local folder=$stage/$1/ffb_tray
    mkdir -p "$folder"
    cp "$2/dashboard.html" "$folder/"
    for program in ffb_tray ffb_telemetry_send; do
        "$3" -o "$folder/$program$4" "$2/$program$4"
    done
    # Brazilian Portuguese without accents, with the line ends of the platform's editors.
    if [[ $1 == windows ]]; then
        sed 's/$/\r/' resources/LEIAME.txt >"$folder/LEIAME.txt"
    else
        cp resources/LEIAME.txt "$folder/"
    fi
}

pack windows build/windows x86_64-w64-mingw32-strip .exe
rm -f dist/ffb_tray-windows-x64.zip
(cd "$stage/windows" && zip -q -r -X "$OLDPWD/dist/ffb_tray-windows-x64.zip" ffb_tray)

pack linux build/linux strip ""
tar -C "$stage/linux" --owner=0 --group=0 -czf dist/ffb_tray-linux-x64.tar.gz ffb_tray

ls -l dist/ffb_tray-windows-x64.zip dist/ffb_tray-linux-x64.tar.gz
