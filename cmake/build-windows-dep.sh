#!/usr/bin/env bash
# Builds one library for Windows with mingw-w64 and prints the folder it is installed in.
#   build-windows-dep.sh sdl2|gtest
# SDL2 comes from Debian's libsdl2 source package with our patches (sdl2-*.patch beside this
# script) applied, GoogleTest from the sources that libgtest-dev installs. Each result is cached
# outside the checkout, in a folder keyed on the source version, the patches, the flags and the
# compiler, so every build on this machine reuses it. A
# build goes into a temporary folder that is renamed only once it is complete, so an
# interrupted build never leaves a cache entry that looks finished.
set -euo pipefail

name="$1"
here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$here/mingw-w64.cmake"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/ffb_tray"
compiler="$(x86_64-w64-mingw32-g++-posix --version | head -n1) $(x86_64-w64-mingw32-gcc-posix -dumpfullversion)"

case "$name" in
sdl2)
    version="$(apt-cache showsrc libsdl2 | sed -n 's/^Version: //p' | sort -V | tail -n1)"
    [[ -n $version ]] || { echo "no deb-src entry for libsdl2 (run scripts/install-deps.sh)" >&2; exit 1; }
    # SDL_VIDEO stays on (turning it off breaks the link) and SDL_DIRECTX stays on: without it
    # the DirectInput haptic backend, which wheels use, is silently left out.
    flags=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF
        -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_FILESYSTEM=OFF -DSDL_OPENGL=OFF
        -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=ON -DSDL_JOYSTICK=ON -DSDL_HAPTIC=ON
        -DSDL_VIDEO=ON)
    patches=("$here"/sdl2-*.patch)
    [[ -f ${patches[0]} ]] || patches=()
    ;;
gtest)
    version="$(dpkg-query -W -f='${Version}' libgtest-dev)"
    flags=(-DBUILD_GMOCK=ON -DINSTALL_GTEST=ON)
    patches=()
    ;;
*)
    echo "unknown library: $name" >&2
    exit 2
    ;;
esac
flags+=(-DCMAKE_BUILD_TYPE=Release)

key_parts=("$name" "$version" "${flags[*]}" "$compiler" "$(cat "$toolchain")")
((${#patches[@]} == 0)) || key_parts+=("$(cat "${patches[@]}")")
key="$(printf '%s\n' "${key_parts[@]}" | sha256sum | cut -c1-16)"
prefix="$cache/$name-$key"
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
work="$(mktemp -d "$cache/.$name-$key.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [[ $name == sdl2 ]]; then
    (cd "$work" && apt-get source -q --download-only libsdl2="$version" >&2 &&
        dpkg-source -x --no-check libsdl2_*.dsc src >&2)
    source_dir="$work/src"
    for patch in "${patches[@]}"; do
        echo "applying $(basename "$patch")" >&2
        patch -d "$source_dir" -p1 --forward --batch <"$patch" >&2
    done
else
    source_dir=/usr/src/googletest
fi

echo "building $name $version for Windows into $prefix" >&2
cmake -S "$source_dir" -B "$work/build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${flags[@]}" >&2
cmake --build "$work/build" >&2
# Installed into the temporary folder first; the prefix baked into the CMake files is the
# final one, which exists only after the rename below.
DESTDIR="$work/stage" cmake --install "$work/build" >&2

if [[ $name == sdl2 ]]; then
    config="$(find "$work/stage" -name SDL_config.h | head -n1)"
    grep -q '^#define SDL_HAPTIC_DINPUT 1' "$config" ||
        { echo "SDL2 was built without DirectInput haptics" >&2; exit 1; }
fi

touch "$work/stage$prefix/.complete"
mv -T "$work/stage$prefix" "$prefix" 2>/dev/null || [[ -f $prefix/.complete ]]
echo "$prefix"
