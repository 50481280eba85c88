#!/usr/bin/env bash
# Installs from Debian's archive whatever the build and the tests need and this machine lacks.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    libsdl2-dev nlohmann-json3-dev libboost1.81-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    qt6-base-dev
    xvfb xauth xdotool trayer dbus-x11 imagemagick
    # The release command packs the Windows program in a zip.
    zip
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

# SDL2 for Windows is built from Debian's own source package, so apt needs a deb-src entry.
# It mirrors the deb stanza of the main archive (same URIs, suites and key).
deb_src=/etc/apt/sources.list.d/ffb_tray-deb-src.sources
need_update=0
if [[ ! -e $deb_src ]]; then
    cat >"$deb_src" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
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
