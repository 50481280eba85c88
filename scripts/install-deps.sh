#!/usr/bin/env bash
# Installs from Debian's archive whatever the build and the tests need and this machine lacks.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    libsdl2-dev nlohmann-json3-dev libboost1.81-dev libutfcpp-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    qt6-base-dev
    xvfb xauth xdotool trayer dbus-x11 imagemagick
    # The zones the local-time tests name.
    tzdata
    # The Windows program is packed in a zip and in an installer made with NSIS (makensis).
    zip nsis
    chromium
    # The Windows build: the cross compiler, Wine to run its tests, and dpkg-source to unpack
    # SDL2's source package.
    g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev
)
# Node may come from elsewhere than Debian (with npm inside); only a machine without it gets
# Debian's nodejs and npm.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done

# SDL2 for Windows is built from Debian's own source package, so apt needs deb-src entries:
# scripts/deb-src.sh derives them from this machine's own deb entries (same URIs, suites and
# key), wherever its archive is. The file is rewritten when they change, and goes when the
# machine's own entries already bring the sources.
deb_src=/etc/apt/sources.list.d/ffb_tray-deb-src.sources
entries="$(bash "$(dirname "$0")/deb-src.sh")"
need_update=0
if [[ -z $entries ]]; then
    rm -f "$deb_src"
elif [[ ! -f $deb_src || "$(cat "$deb_src")" != "$entries" ]]; then
    printf '%s\n' "$entries" >"$deb_src"
    need_update=1
fi

if ((${#missing[@]})) || ((need_update)); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
fi
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
