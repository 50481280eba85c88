#!/usr/bin/env bash
# Runs one Windows program under Wine, unattended and bounded in time, in the project's own
# Wine prefix and on the prefix's own virtual display. Used as CMake's cross-compiling emulator
# and by the Wine black-box tests.
#   wine-run.sh program.exe [arguments]
#   wine-run.sh --display   prints the X display every program of the prefix runs on
#   wine-run.sh --stop      ends the prefix's Wine server, every program it still runs and its
#                           display
#   FFB_WINE_TIMEOUT        seconds before the program is killed (default 300)
set -euo pipefail

export WINEPREFIX="${FFB_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ffb_tray/wine}"
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET or Gecko installers: they would ask questions on the first start.
export WINEDLLOVERRIDES="mscoree,mshtml="

limit="${FFB_WINE_TIMEOUT:-300}"
# "display pid" of the Xvfb that the running Wine server's programs draw on.
display_file="$WINEPREFIX.display"
users_file="$WINEPREFIX.users"

if [[ ${1:-} == --stop ]]; then
    [[ -d $WINEPREFIX ]] && timeout 30 wineserver -k 2>/dev/null
    if [[ -f $display_file ]]; then
        read -r _ pid <"$display_file" && kill "$pid" 2>/dev/null
        rm -f "$display_file"
    fi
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
    timeout 300 wineboot -i >/dev/null 2>&1 </dev/null 9>&- 8>&-
    timeout 120 wineserver -w 9>&- 8>&-
    touch "$WINEPREFIX/.ffb_ready"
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
exec timeout --kill-after=10 "$limit" wine "$@"
