#!/usr/bin/env bash
# Builds the Windows and Linux programs and packs each with its page, the telemetry sender and
# the player's instructions: dist/ffb_tray-windows-x64.zip, the Windows installer
# dist/ffb_tray-<version>-windows-x64-setup.exe and dist/ffb_tray-linux-x64.tar.gz.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

targets=(ffb_tray ffb_telemetry_send dashboard_page)
cmake --preset linux >/dev/null
cmake --build --preset linux --target "${targets[@]}"
cmake --preset windows >/dev/null
# The Windows build stages the package's folder (build/windows/package/ffb_tray) and makes the
# installer from it (resources/installer/).
cmake --build --preset windows --target windows_installer
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
installer=ffb_tray-$version-windows-x64-setup.exe

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist

# Each package unpacks into one folder, ffb_tray/, which the player may put anywhere: the
# settings file is written beside the program.
rm -f dist/ffb_tray-windows-x64.zip dist/ffb_tray-*-windows-x64-setup.exe
(cd build/windows/package && zip -q -r -X "$OLDPWD/dist/ffb_tray-windows-x64.zip" ffb_tray)
cp "build/windows/$installer" dist/

folder=$stage/ffb_tray
mkdir -p "$folder"
cp build/linux/dashboard.html resources/LEIAME.txt "$folder/"
for program in ffb_tray ffb_telemetry_send; do
    strip -o "$folder/$program" "build/linux/$program"
done
tar -C "$stage" --owner=0 --group=0 -czf dist/ffb_tray-linux-x64.tar.gz ffb_tray

ls -l dist/ffb_tray-windows-x64.zip "dist/$installer" dist/ffb_tray-linux-x64.tar.gz
