#!/usr/bin/env bash
# Starts build/win32/Quendal.exe under Wine on a virtual desktop, in the start
# directory build/run (its Quendal.prf and LastScan.dat live there). When the
# Wine prefix has no c:\eudora\IN.MBX, the demo in-box is placed there first,
# so the first "Start games extraction" with the default preferences imports
# real games.
#
# With a display ($DISPLAY) the program runs until you choose "Exit ". Without
# one, it runs on a private Xvfb display for a few seconds, a screenshot is
# saved as build/run/screenshot.png, and everything started is ended.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

exe="$top/build/win32/Quendal.exe"
demo="$top/samples/demo-inbox.mbx"
export WINEPREFIX="${WINEPREFIX:-$top/build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

[ -x "$exe" ] || { echo "run: $exe is missing; run 'make win32' first" >&2; exit 1; }
mkdir -p "$WINEPREFIX" "$top/build/run"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  display=":$((70 + RANDOM % 20))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  sleep 1
  headless=1
else
  headless=0
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run: making the Wine prefix $WINEPREFIX (once)"
  timeout 300 wineboot -i >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
fi

inbox="$WINEPREFIX/drive_c/eudora/IN.MBX"
if [ ! -e "$inbox" ] && [ -f "$demo" ]; then
  mkdir -p "$(dirname "$inbox")"
  cp "$demo" "$inbox"
  echo "run: placed the demo in-box at c:\\eudora\\IN.MBX"
fi

cd "$top/build/run"
if [ "$headless" = 1 ]; then
  wine explorer /desktop=Quendal,1024x768 "$exe" >/dev/null 2>&1 &
  sleep 8
  import -display "$DISPLAY" -window root "$top/build/run/screenshot.png" 2>/dev/null || true
  echo "run: no display; Quendal ran on a private one, screenshot in build/run/screenshot.png"
else
  echo "run: Quendal starts on a Wine virtual desktop; choose File > Exit to end it"
  wine explorer /desktop=Quendal,1024x768 "$exe" >/dev/null 2>&1
fi
