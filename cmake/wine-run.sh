#!/usr/bin/env bash
# Runs one Windows program under Wine, unattended and bounded in time, in the project's own
# Wine prefix. Used as CMake's cross-compiling emulator and by the Wine black-box tests.
#   wine-run.sh program.exe [arguments]
#   wine-run.sh --stop      ends the prefix's Wine server and every program it still runs
#   FFB_WINE_TIMEOUT        seconds before the program is killed (default 300)
set -euo pipefail

export WINEPREFIX="${FFB_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ffb_tray/wine}"
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET or Gecko installers: they would ask questions on the first start.
export WINEDLLOVERRIDES="mscoree,mshtml="

limit="${FFB_WINE_TIMEOUT:-300}"

if [[ ${1:-} == --stop ]]; then
    [[ -d $WINEPREFIX ]] && timeout 30 wineserver -k 2>/dev/null
    exit 0
fi

# Prefix and server are set up under a lock, because ctest may start several programs at once.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [[ ! -f $WINEPREFIX/.ffb_ready ]]; then
    rm -rf "$WINEPREFIX"
    timeout 300 wineboot -i >/dev/null 2>&1 </dev/null 9>&-
    timeout 120 wineserver -w 9>&-
    touch "$WINEPREFIX/.ffb_ready"
fi
# One server kept alive between programs saves Wine's start-up of several seconds each time;
# it goes away by itself 60 s after the last program has ended. When it is new, an empty
# program starts Wine's service processes, which live as long as the server: started by the
# real program they would hold its output open, and ctest would wait for them.
# (None of them may inherit the lock, or it would be held for as long as they live.)
if timeout 10 wineserver -p60 >/dev/null 2>&1 </dev/null 9>&-; then
    timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
fi
exec 9>&-

exec timeout --kill-after=10 "$limit" wine "$@"
