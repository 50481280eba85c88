#!/usr/bin/env bash
# Runs one Windows program under Wine, unattended and bounded in time, in the project's own
# Wine prefix and on the prefix's own virtual display. Used as CMake's cross-compiling emulator
# and by the Wine black-box tests.
#   wine-run.sh program.exe [arguments]
#   wine-run.sh --display   prints the X display every program of the prefix runs on
#   wine-run.sh --stop      ends the prefix's Wine server, every program it still runs and its
#                           display
#   wine-run.sh --wheel-dir prints the folder of the fake wheel's files (with FFB_WINE_WHEEL_LIB)
#   FFB_WINE_TIMEOUT        seconds before the program is killed (default 300)
#   FFB_WINEDEBUG           Wine's debug channels for the program (WINEDEBUG; default -all, so
#                           no other run's output carries Wine's messages), e.g. +dinput for a
#                           line on standard error for each DirectInput call
#   FFB_WINE_WHEEL_LIB      folder of the fake host libSDL2-2.0.so.0 (tests/win/fake_wheel_sdl.c):
#                           the program runs in a prefix of its own whose Wine server loads it, so
#                           Wine's joystick driver sees a force-feedback wheel
set -euo pipefail

base_prefix="${FFB_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ffb_tray/wine}"
export WINEPREFIX="$base_prefix"
wheel_lib="${FFB_WINE_WHEEL_LIB:-}"
if [[ -n $wheel_lib ]]; then
    # winebus.sys loads the host's SDL by name inside a service process, which takes its Unix
    # environment from the wine process that started the server: the library folder must be on
    # that one's LD_LIBRARY_PATH, so the wheel gets a prefix, and a server, of its own and never
    # touches the shared one's.
    export WINEPREFIX="$base_prefix-wheel"
    export FFB_FAKE_WHEEL_DIR="$WINEPREFIX.wheel"
    export LD_LIBRARY_PATH="$wheel_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET or Gecko installers: they would ask questions on the first start. No menu builder:
# the Start menu entries and file types of what the tests install stay inside the prefix
# instead of turning into entries of the host's own desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

limit="${FFB_WINE_TIMEOUT:-300}"
# "display pid" of the Xvfb that the running Wine server's programs draw on.
display_file="$WINEPREFIX.display"
users_file="$WINEPREFIX.users"

if [[ ${1:-} == --stop ]]; then
    # The fake wheel's prefix is stopped with the shared one, whether or not the shared one's
    # server still runs (a server left behind would serve the next run from the network
    # namespace it was started in).
    for prefix in "$base_prefix" "$base_prefix-wheel"; do
        if [[ -d $prefix ]]; then
            WINEPREFIX="$prefix" timeout 30 wineserver -k 2>/dev/null || true
        fi
        if [[ -f $prefix.display ]]; then
            read -r _ pid <"$prefix.display" && kill "$pid" 2>/dev/null || true
            rm -f "$prefix.display"
        fi
    done
    exit 0
fi
if [[ ${1:-} == --wheel-dir ]]; then
    [[ -n $wheel_lib ]] || { echo "wine-run.sh: FFB_WINE_WHEEL_LIB is not set" >&2; exit 2; }
    mkdir -p "$FFB_FAKE_WHEEL_DIR"
    echo "$FFB_FAKE_WHEEL_DIR"
    exit 0
fi

display_alive() {
    local display pid
    [[ -f $display_file ]] && read -r display pid <"$display_file" &&
        kill -0 "$pid" 2>/dev/null && DISPLAY="$display" timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1
}

# One Xvfb per Wine server. Wine's desktop, and the system tray window in it, belong to a
# service process that lives as long as the server and keeps the display it was started on:
# every program of one server must see the same display, and without any display a program
# that creates a window waits for ever.
start_display() {
    local fifo display pid
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    # -displayfd makes Xvfb pick a free display and write its number once it takes clients.
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" \
        </dev/null >/dev/null 2>&1 9>&- 8>&- &
    pid=$!
    display=":$(timeout 20 head -n1 "$fifo" || true)"
    rm -f "$fifo"
    if [[ $display == ":" ]]; then
        kill "$pid" 2>/dev/null || true
        echo "wine-run.sh: Xvfb did not start" >&2
        exit 1
    fi
    echo "$display $pid" >"$display_file"
}

# The display ends with the server, 60 s after the server's last program. Every run holds a
# shared lock on "$users_file" from before it looks at the display until its program ends, so a
# server that ends while a run is starting its program (which then starts a server anew on the
# same display) never loses the display under it.
if [[ ${1:-} == --watch-display ]]; then
    while :; do
        wineserver -w 2>/dev/null || true
        exec 9>"$WINEPREFIX.lock" 8>"$users_file"
        flock 9
        if flock -xn 8 && timeout 2 wineserver -w 2>/dev/null; then
            kill "$2" 2>/dev/null || true
            rm -f "$display_file"
            exit 0
        fi
        exec 9>&- 8>&-
        sleep 1
    done
fi

# Prefix, server and display are set up under a lock, because ctest may start several programs
# at once.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock" 8>"$users_file"
flock 9
flock -s 8
if [[ ! -f $WINEPREFIX/.ffb_ready ]]; then
    rm -rf "$WINEPREFIX"
    if [[ -n $wheel_lib && -f $base_prefix/.ffb_ready ]]; then
        # A copy of the shared prefix, taken under its lock so that no set-up is half done, is
        # ready in seconds where a new one takes a minute or more.
        (flock 7 && cp -a "$base_prefix" "$WINEPREFIX") 7>"$base_prefix.lock" 9>&- 8>&-
        rm -f "$WINEPREFIX/.ffb_ready"
    else
        timeout 300 wineboot -i >/dev/null 2>&1 </dev/null 9>&- 8>&-
        timeout 120 wineserver -w 9>&- 8>&-
    fi
    touch "$WINEPREFIX/.ffb_ready"
fi
if [[ -n $wheel_lib ]]; then
    mkdir -p "$FFB_FAKE_WHEEL_DIR"
    # A server started with another build's library (or none) would keep presenting that one.
    if [[ $(cat "$WINEPREFIX.server-lib" 2>/dev/null) != "$wheel_lib" ]]; then
        timeout 30 wineserver -k >/dev/null 2>&1 9>&- 8>&- || true
        timeout 30 wineserver -w >/dev/null 2>&1 9>&- 8>&- || true
    fi
fi
new_display=0
if ! display_alive; then
    # A server that outlived its display holds a desktop that can no longer draw: start anew.
    timeout 30 wineserver -k >/dev/null 2>&1 9>&- 8>&- || true
    start_display
    new_display=1
fi
read -r display display_pid <"$display_file"
export DISPLAY="$display"
unset WAYLAND_DISPLAY
# One server kept alive between programs saves Wine's start-up of several seconds each time;
# it goes away by itself 60 s after the last program has ended. When it is new, an empty
# program starts Wine's service processes, which live as long as the server: started by the
# real program they would hold its output open, and ctest would wait for them.
# (None of them may inherit the locks, or they would be held for as long as they live.)
if timeout 10 wineserver -p60 >/dev/null 2>&1 </dev/null 9>&- 8>&-; then
    [[ -z $wheel_lib ]] || echo "$wheel_lib" >"$WINEPREFIX.server-lib"
    timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null 9>&- 8>&- || true
fi
if ((new_display)); then
    setsid "$0" --watch-display "$display_pid" </dev/null >/dev/null 2>&1 9>&- 8>&- &
fi
exec 9>&-

if [[ ${1:-} == --display ]]; then
    echo "$DISPLAY"
    exit 0
fi
# Set-up above stays quiet whatever the program's run asks for.
export WINEDEBUG="${FFB_WINEDEBUG:-$WINEDEBUG}"
exec timeout --kill-after=10 "$limit" wine "$@"
