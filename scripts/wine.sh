#!/usr/bin/env bash
# Runs Windows programs under Wine for the tests, all in one private setting per test run:
#   scripts/wine.sh start DIR           prepares DIR: a fresh Wine prefix, a virtual X display (Xvfb)
#                                        and a Wine server that stays up until "stop"
#   scripts/wine.sh run DIR PROGRAM ...  runs PROGRAM (a .exe) with its arguments in that setting
#   scripts/wine.sh stop DIR            ends every Wine process of the prefix, the server and the
#                                        display, and removes the prefix
# The prefix is a small one: its system folder holds links to Wine's own Windows libraries instead
# of copies of them, which makes preparing it take a moment rather than a minute and 700 MB.
set -euo pipefail
command=${1:?usage: scripts/wine.sh start|run|stop DIR [PROGRAM ARGS...]}
dir=${2:?usage: scripts/wine.sh start|run|stop DIR [PROGRAM ARGS...]}
shift 2

find_wine() {
  local candidate
  for candidate in /usr/lib/wine/wine64 /usr/lib64/wine/wine64 "$(command -v wine64 || true)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
  echo "wine64 not found (Debian package wine64)" >&2
  exit 1
}
wine=$(find_wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
# Wine's own Windows libraries (Debian keeps them in the multiarch folder).
windows_libs=
for candidate in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows \
                 /usr/lib64/wine/x86_64-windows; do
  [ -f "$candidate/kernel32.dll" ] && { windows_libs=$candidate; break; }
done

export WINEPREFIX=$dir/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

stop() {
  if [ -d "$WINEPREFIX" ]; then
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    # Programs of this prefix that outlived their server (should it have failed) go too.
    local environ pid
    for environ in /proc/[0-9]*/environ; do
      pid=${environ#/proc/}
      pid=${pid%/environ}
      if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        kill -9 "$pid" 2>/dev/null || true
      fi
    done
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
  fi
  rm -rf "$WINEPREFIX" "$dir/display"
}

case "$command" in
  start)
    [ -n "$windows_libs" ] || { echo "Wine's Windows libraries (x86_64-windows) not found" >&2; exit 1; }
    mkdir -p "$dir"
    stop  # whatever a run that was cut short left behind
    mkdir -p "$WINEPREFIX/dosdevices" "$WINEPREFIX/drive_c/windows" "$WINEPREFIX/drive_c/users"
    echo disable > "$WINEPREFIX/.update-timestamp"
    ln -s ../drive_c "$WINEPREFIX/dosdevices/c:"
    ln -s / "$WINEPREFIX/dosdevices/z:"
    cp -rs "$windows_libs" "$WINEPREFIX/drive_c/windows/system32"
    # A display of our own; Xvfb picks a free number and writes it to the descriptor.
    exec 3>"$dir/display"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! > "$dir/xvfb.pid"
    exec 3>&-
    for _ in $(seq 200); do
      [ -s "$dir/display" ] && break
      kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
      sleep 0.05
    done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    # One server for every program of the run, kept up between them.
    setsid "$wineserver" -p </dev/null >"$dir/wineserver.log" 2>&1
    # Wine's own background processes (services, the desktop) start with the first program and
    # outlive it: start them here, away from the output of the tests that run later.
    DISPLAY=:$(tr -d '[:space:]' <"$dir/display") \
      "$wine" rundll32.exe user32.dll,GetDesktopWindow </dev/null >"$dir/boot.log" 2>&1 || true
    echo "Wine prefix $WINEPREFIX on display :$(cat "$dir/display")"
    ;;
  run)
    [ -s "$dir/display" ] || { echo "no Wine setting in $dir (scripts/wine.sh start $dir)" >&2; exit 1; }
    export DISPLAY=:$(tr -d '[:space:]' <"$dir/display")
    exec "$wine" "$@"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: scripts/wine.sh start|run|stop DIR [PROGRAM ARGS...]" >&2
    exit 2
    ;;
esac
