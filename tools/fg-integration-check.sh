#!/usr/bin/env bash
# The integration check against the real FlightGear (run before a release; not part of CI, it needs
# FlightGear, about 2 GB of memory and a few minutes). FlightGear starts at PHNL on a virtual display
# with the pilot's key bindings, the bridge on a private socket folder, and the console's side
# (fg-integration-driver: the real console main window, on the same display) checks, with evidence:
#   1. >= 20 AI aircraft on the scope whose identifications match FlightGear's callsigns
#   2. each within 0.05 NM of FlightGear's position at the time of the read
#   3. a removal with F3 makes FlightGear's aircraft valid false within 3 s
#   4. a typed message appears in FlightGear's /sim/messages/atc
#   5. setting FlightGear's COM1 to the message window's field turns the indicator green
#   6. the "Roger!" key pressed in FlightGear's window (xdotool) puts "Roger!" into the message log
#   7. FlightGear stopped (kill -STOP) for 20 s: the console stays responsive and the traffic comes
#      back after kill -CONT
#
#   tools/fg-integration-check.sh [output-file] [screenshot.png]
#   (defaults: build/run/fg-integration-check.txt, build/run/fg-phnl.png)
#   CORVANDEL_FG_PORT (default 8080), CORVANDEL_CHECK_DISPLAY (default :82)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
run=$root/build/run
mkdir -p "$run"
output=$(realpath -m "${1:-$run/fg-integration-check.txt}")
shot=$(realpath -m "${2:-$run/fg-phnl.png}")
port=${CORVANDEL_FG_PORT:-8080}
url=http://localhost:$port
display=${CORVANDEL_CHECK_DISPLAY:-:82}
export PATH=$PATH:/usr/games
for tool in fgfs dbus-run-session Xvfb xdotool import curl; do
  command -v "$tool" >/dev/null || { echo "needs $tool (flightgear, dbus-daemon, xvfb, xdotool, imagemagick, curl)" >&2; exit 1; }
done

scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_TESTS=OFF -DCORVANDEL_BENCH=OFF \
  -DCORVANDEL_FUZZ=off >/dev/null
cmake --build build/release -j 2 --target corvandel-fgbridge corvandel-import fg-integration-driver >/dev/null
bin=$root/build/release/bin

folder=$(mktemp -d)
sockets=$(mktemp -d)
chmod 700 "$sockets"
xvfb_pid=
session=
bridge_pid=
cleanup() {
  [ -n "$bridge_pid" ] && kill "$bridge_pid" 2>/dev/null || true
  if [ -n "$session" ]; then
    kill -CONT -- "-$session" 2>/dev/null || true
    kill -TERM -- "-$session" 2>/dev/null || true
    wait "$session" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$folder" "$sockets"
}
trap cleanup EXIT

# PHNL's airport data, made by the importer from FlightGear's own navigation data.
"$bin/corvandel-import" --quiet --around PHNL:60 -o "$folder/Airport.xml"
data="corvandel-import --around PHNL:60"
sed "s/StartAirport = 'EDDN'/StartAirport = 'PHNL'/" sample/script.txt >"$folder/script.txt"
sed "s/Station = 'Nuernberg Radar'/Station = 'Honolulu Control'/" sample/ATC.txt >"$folder/ATC.txt"

exec > >(tee "$output") 2>&1
echo "FlightGear integration check, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git log --oneline -1 | cut -c1-80)"
echo "FlightGear $(dpkg-query -W -f='${Version}' flightgear 2>/dev/null), PHNL's Airport.xml: $data"
echo

Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display
LIBGL_ALWAYS_SOFTWARE=1 setsid dbus-run-session -- fgfs --airport=PHNL --aircraft=c172p --enable-ai-models \
  --enable-ai-traffic --httpd="$port" --config="$root/tools/corvandel-fgbridge/flightgear-keys.xml" \
  --disable-terrasync --disable-real-weather-fetch --disable-sound --disable-splash-screen --geometry=640x480 \
  --fog-fastest --disable-clouds --disable-clouds3d --disable-random-objects --disable-random-vegetation \
  --disable-random-buildings --disable-specular-highlight --max-fps=10 \
  --prop:/sim/rendering/shaders/quality-level=0 --prop:/sim/rendering/draw-mask/terrain=false \
  --prop:/sim/rendering/draw-mask/models=false --prop:/sim/rendering/draw-mask/aircraft=false \
  --prop:/sim/rendering/draw-mask/clouds=false --disable-save-on-exit >"$run/check-flightgear.log" 2>&1 &
session=$!
started=$SECONDS
echo "FlightGear started on $display (session $session); waiting for its HTTP server and 20 AI aircraft"
while :; do
  sleep 5
  kill -0 "$session" 2>/dev/null || { echo "FlightGear ended; see $run/check-flightgear.log"; exit 1; }
  valid=$(curl -s -m 5 "$url/json/ai/models?d=2" | grep -o '"name":"valid","value":true' | wc -l || true)
  echo "  $((SECONDS - started)) s: ${valid:-0} valid AI aircraft"
  [ "${valid:-0}" -ge 25 ] && break
  if [ $((SECONDS - started)) -gt 600 ]; then
    import -window root "$run/check-no-traffic.png" 2>/dev/null || true
    echo "no traffic within 10 minutes (the screen: $run/check-no-traffic.png)"
    exit 1
  fi
done
fgfs_pid=$(pgrep -g "$session" -x fgfs | head -1)
echo "FlightGear process: $fgfs_pid"

"$bin/corvandel-fgbridge" --flightgear "$url" --socket-dir "$sockets" >"$run/check-fgbridge.log" 2>&1 &
bridge_pid=$!
for _ in $(seq 100); do grep -q ' ready ' "$run/check-fgbridge.log" && break; sleep 0.1; done
head -1 "$run/check-fgbridge.log"
echo

status=0
"$bin/fg-integration-driver" --flightgear "$url" --socket-dir "$sockets" --folder "$folder" \
  --bridge-log "$run/check-fgbridge.log" --fg-pid "$fgfs_pid" --shot "$shot" || status=$?
echo
echo "The bridge's event log, without the aircraft lines:"
grep -v ' aircraft-\(added\|state\|left\) ' "$run/check-fgbridge.log" | head -60
echo "($(grep -c ' aircraft-added ' "$run/check-fgbridge.log") aircraft-added, $(grep -c ' aircraft-state ' \
  "$run/check-fgbridge.log") aircraft-state, $(grep -c ' aircraft-left ' "$run/check-fgbridge.log") aircraft-left lines)"
exit "$status"
