#!/usr/bin/env bash
# ./run.sh --flightgear: FlightGear at Honolulu (PHNL) with its AI traffic, the FlightGear bridge and
# the console on PHNL's airport data. Installs FlightGear when it is missing (Debian's flightgear:
# about 1.8 GB to download, 3.1 GB on disk), starts it on the user's display or, without one, on a
# virtual display, waits until its HTTP server answers, then starts the bridge and the console.
# Closing the console stops all three.
#
#   CORVANDEL_FG_PORT      FlightGear's HTTP port (default 8080)
#   CORVANDEL_FG_LIGHT=1   FlightGear draws nothing but the sky and its texts, as on a virtual display
#                          (for machines without 3D acceleration, where drawing stalls it)
#
# FlightGear's output goes to build/run/flightgear.log, the bridge's event log to this terminal and
# to build/run/fgbridge.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
scripts/deps.sh run
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVANDEL_TESTS=OFF -DCORVANDEL_BENCH=OFF -DCORVANDEL_FUZZ=off >/dev/null
cmake --build build/release -j "$jobs" --target corvandel corvandel-fgbridge corvandel-import
bin=$root/build/release/bin
run=$root/build/run
mkdir -p "$run"
port=${CORVANDEL_FG_PORT:-8080}
url=http://localhost:$port

# --- FlightGear itself -----------------------------------------------------------------------------
export PATH=$PATH:/usr/games
missing=()
command -v fgfs >/dev/null || missing+=(flightgear)
command -v dbus-run-session >/dev/null || missing+=(dbus-daemon)
command -v curl >/dev/null || missing+=(curl)
if [ ${#missing[@]} -gt 0 ]; then
  if [[ " ${missing[*]} " == *" flightgear "* ]]; then
    echo "FlightGear is not installed. Installing Debian's flightgear package: about 1.8 GB to download"
    echo "and 3.1 GB on disk, a few minutes."
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "That needs root: run   apt-get install ${missing[*]}   (or this command as root)." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if curl -s -m 2 -o /dev/null "$url/json/sim/time/gmt" 2>/dev/null; then
  echo "Something already answers on port $port: stop it, or choose another port with CORVANDEL_FG_PORT." >&2
  exit 1
fi

# --- PHNL's airport data -----------------------------------------------------------------------------
phnl=$run/phnl
mkdir -p "$phnl"
if [ ! -s "$phnl/Airport.xml" ]; then
  echo "Making PHNL's airport data from FlightGear's navigation data ..."
  "$bin/corvandel-import" --around PHNL:60 -o "$phnl/Airport.xml"
fi
sed "s/StartAirport = 'EDDN'/StartAirport = 'PHNL'/" sample/script.txt >"$phnl/script.txt"
sed "s/Station = 'Nuernberg Radar'/Station = 'Honolulu Control'/" sample/ATC.txt >"$phnl/ATC.txt"

# --- A display ---------------------------------------------------------------------------------------
xvfb_pid=
fg_pid=
bridge_pid=
stop_all() {
  [ -n "$bridge_pid" ] && kill "$bridge_pid" 2>/dev/null || true
  # FlightGear runs in a session of its own (with its D-Bus): the whole group goes.
  [ -n "$fg_pid" ] && kill -TERM -- "-$fg_pid" 2>/dev/null || true
  [ -n "$bridge_pid" ] && wait "$bridge_pid" 2>/dev/null || true
  [ -n "$fg_pid" ] && wait "$fg_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

light=${CORVANDEL_FG_LIGHT:-0}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  scripts/deps.sh gui
  for n in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  light=1
  echo "No display: FlightGear and the console run on the virtual display :$n (1600x900). Look at it"
  echo "with a VNC viewer (x11vnc -display :$n) or take screenshots (DISPLAY=:$n import -window root shot.png)."
fi

fg_options=(--airport=PHNL --aircraft=c172p --enable-ai-models --enable-ai-traffic --httpd="$port"
  --config="$root/tools/corvandel-fgbridge/flightgear-keys.xml" --disable-terrasync
  --disable-real-weather-fetch --disable-sound --disable-splash-screen --geometry=640x480
  --disable-save-on-exit)
if [ "$light" = 1 ]; then
  # Software rendering stalls FlightGear's main loop for minutes when it draws the scenery.
  export LIBGL_ALWAYS_SOFTWARE=1
  fg_options+=(--fog-fastest --disable-clouds --disable-clouds3d --disable-random-objects
    --disable-random-vegetation --disable-random-buildings --disable-specular-highlight --max-fps=10
    --prop:/sim/rendering/shaders/quality-level=0 --prop:/sim/rendering/draw-mask/terrain=false
    --prop:/sim/rendering/draw-mask/models=false --prop:/sim/rendering/draw-mask/aircraft=false
    --prop:/sim/rendering/draw-mask/clouds=false)
fi
setsid dbus-run-session -- fgfs "${fg_options[@]}" >"$run/flightgear.log" 2>&1 &
fg_pid=$!
echo "FlightGear starting at PHNL (pid $fg_pid); it takes about a minute, half a minute more on its"
echo "first start, which builds its navigation cache. Its output: $run/flightgear.log"
started=$SECONDS
answered=
while :; do
  sleep 5
  kill -0 "$fg_pid" 2>/dev/null || { echo "FlightGear ended; see $run/flightgear.log" >&2; exit 1; }
  elapsed=$((SECONDS - started))
  if [ -z "$answered" ]; then
    if curl -s -m 3 -o /dev/null "$url/json/sim/time/gmt"; then
      answered=$elapsed
      echo "  $elapsed s: its HTTP server answers; loading the scenery"
    else
      echo "  $elapsed s: loading (navigation data, traffic schedules, aircraft)"
    fi
    [ "$elapsed" -gt 600 ] && { echo "FlightGear did not answer within 10 minutes" >&2; exit 1; }
    continue
  fi
  loaded=$(curl -s -m 3 "$url/json/sim/sceneryloaded" | grep -o '"value":[a-z]*' || true)
  count=$(curl -s -m 3 "$url/json/ai/models/count" | grep -o '"value":[0-9]*' | cut -d: -f2 || true)
  if [ "$loaded" = '"value":true' ]; then
    echo "  $elapsed s: scenery loaded, ${count:-0} AI models so far (more arrive over the next minute)"
    break
  fi
  echo "  $elapsed s: loading the scenery"
  [ $((elapsed - answered)) -gt 120 ] && break
done

# --- The bridge and the console --------------------------------------------------------------------
"$bin/corvandel-fgbridge" --flightgear "$url" > >(tee "$run/fgbridge.log") 2>&1 &
bridge_pid=$!
for _ in $(seq 100); do
  grep -q ' ready ' "$run/fgbridge.log" 2>/dev/null && break
  kill -0 "$bridge_pid" 2>/dev/null || { echo "the FlightGear bridge did not start" >&2; exit 1; }
  sleep 0.1
done
echo "FlightGear bridge running (pid $bridge_pid); click \"Connect To FS\" in the console. In FlightGear's"
echo "window the pilot answers with o (\"Roger!\") and u (\"Say Again, please!\")."
cd "$phnl"
status=0
"$bin/corvandel" || status=$?
exit "$status"
