#!/usr/bin/env bash
# Builds the Windows and Linux programs and packs each with its page, the telemetry sender and
# the player's instructions: dist/ffb_tray-<version>-windows-x64.zip, the Windows installer
# dist/ffb_tray-<version>-windows-x64-setup.exe and dist/ffb_tray-<version>-linux-x64.tar.gz,
# where <version> is the CMake project's VERSION.
#   release.sh           build and pack
#   release.sh --names   print the three packages' paths, building nothing
set -euo pipefail
cd "$(dirname "$0")/.."

names_only=false
case "${1-}" in
    "") ;;
    --names) names_only=true ;;
    *) echo "uso: scripts/release.sh [--names]" >&2; exit 2 ;;
esac

# The version is read from a configured build, so it is the one the programs carry.
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

if $names_only; then
    [ -f build/linux/CMakeCache.txt ] || cmake --preset linux >/dev/null
    version=$(project_version build/linux)
else
    scripts/install-deps.sh
    targets=(ffb_tray ffb_telemetry_send dashboard_page)
    cmake --preset linux >/dev/null
    cmake --build --preset linux --target "${targets[@]}"
    cmake --preset windows >/dev/null
    # The Windows build stages the package's folder (build/windows/package/ffb_tray) and makes
    # the installer from it (resources/installer/).
    cmake --build --preset windows --target windows_installer
    version=$(project_version build/windows)
fi
zip=dist/ffb_tray-$version-windows-x64.zip
installer=ffb_tray-$version-windows-x64-setup.exe
tarball=dist/ffb_tray-$version-linux-x64.tar.gz
if $names_only; then
    printf '%s\n' "$zip" "dist/$installer" "$tarball"
    exit 0
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist

# Each package unpacks into one folder, ffb_tray/, which the player may put anywhere: the
# settings file is written beside the program.
rm -f dist/ffb_tray-*windows-x64.zip dist/ffb_tray-*-windows-x64-setup.exe
(cd build/windows/package && zip -q -r -X "$OLDPWD/$zip" ffb_tray)
cp "build/windows/$installer" dist/

folder=$stage/ffb_tray
mkdir -p "$folder"
# The instructions as the build filled them in, with the version.
cp build/linux/dashboard.html build/linux/LEIAME.txt "$folder/"
for program in ffb_tray ffb_telemetry_send; do
    strip -o "$folder/$program" "build/linux/$program"
done
rm -f dist/ffb_tray-*linux-x64.tar.gz
tar -C "$stage" --owner=0 --group=0 -czf "$tarball" ffb_tray

ls -l "$zip" "dist/$installer" "$tarball"
