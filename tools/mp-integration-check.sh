#!/usr/bin/env bash
# The multiplayer integration check against the real FlightGear (run before a release; not part of
# CI: it needs FlightGear, about 4 GB of memory and several minutes). Two FlightGear pilots start at
# PHNL on a virtual display, peer-to-peer with the station (each one's --multiplay=out to the
# station's port, its --multiplay=in on a port of its own): N815CV in the air, D-EMMA parked. The
# station's side (mp-integration-driver: the multiplayer library's thread, as the console runs it)
# checks, with evidence:
#   1. both pilots heard, with FlightGear's callsigns
#   2. each within 0.05 NM of FlightGear's /position, sampled for 30 s; N815CV moving
#   3. the station's chat in both pilots' /sim/multiplay/chat-history, once (a screenshot shows it
#      on FlightGear's screen)
#   4. a chat line set in D-EMMA's FlightGear arrives at the station, once
#   5. the transponder code set in D-EMMA's FlightGear seen by the station within 2 s
#   6. D-EMMA quits: the station lets it go within 12 s
#
#   tools/mp-integration-check.sh [output-file] [screenshot.png]
#   (defaults: build/run/mp-integration-check.txt, build/run/mp-phnl.png)
#   CORVANDEL_MP_PORT (default 5000), CORVANDEL_CHECK_DISPLAY (default :83)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
run=$root/build/run
mkdir -p "$run"
output=$(realpath -m "${1:-$run/mp-integration-check.txt}")
shot=$(realpath -m "${2:-$run/mp-phnl.png}")
port=${CORVANDEL_MP_PORT:-5000}
display=${CORVANDEL_CHECK_DISPLAY:-:83}
export PATH=$PATH:/usr/games
for tool in fgfs dbus-run-session Xvfb import; do
  command -v "$tool" >/dev/null || { echo "needs $tool (flightgear, dbus-daemon, xvfb, imagemagick)" >&2; exit 1; }
done

scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_TESTS=OFF -DCORVANDEL_BENCH=OFF \
  -DCORVANDEL_FUZZ=off >/dev/null
cmake --build build/release -j 2 --target mp-integration-driver >/dev/null
bin=$root/build/release/bin

homes=$(mktemp -d)
xvfb_pid=
sessions=()
cleanup() {
  for session in "${sessions[@]}"; do
    kill -TERM -- "-$session" 2>/dev/null || true
    wait "$session" 2>/dev/null || true
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$homes"
}
trap cleanup EXIT

exec > >(tee "$output") 2>&1
echo "FlightGear multiplayer integration check, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git log --oneline -1 | cut -c1-80)"
echo "FlightGear $(dpkg-query -W -f='${Version}' flightgear 2>/dev/null), station PHNL_TW on 127.0.0.1:$port"
echo

Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1

# pilot NAME CALLSIGN HTTP-PORT IN-PORT [fgfs options]: one FlightGear in a session of its own, with
# a home of its own (two instances must not share their autosave), drawing switched off.
pilot() {
  local name=$1 callsign=$2 http=$3 in=$4
  shift 4
  mkdir -p "$homes/$name"
  HOME=$homes/$name setsid nice -n 10 dbus-run-session -- fgfs --airport=PHNL --callsign="$callsign" \
    --multiplay=out,10,127.0.0.1,"$port" --multiplay=in,10,127.0.0.1,"$in" --disable-ai-traffic --httpd="$http" \
    --disable-terrasync --disable-real-weather-fetch --disable-sound --disable-splash-screen --geometry=640x480 \
    --fog-fastest --disable-clouds --disable-clouds3d --disable-random-objects --disable-random-vegetation \
    --disable-random-buildings --disable-specular-highlight --max-fps=10 \
    --prop:/sim/rendering/shaders/quality-level=0 --prop:/sim/rendering/draw-mask/terrain=false \
    --prop:/sim/rendering/draw-mask/models=false --prop:/sim/rendering/draw-mask/aircraft=false \
    --prop:/sim/rendering/draw-mask/clouds=false --disable-save-on-exit "$@" >"$run/mp-check-$name.log" 2>&1 &
  sessions+=($!)
}
pilot air N815CV 8091 5501 --aircraft=c172p --in-air --altitude=2500 --vc=100 --offset-distance=3 --offset-azimuth=80
pilot ground D-EMMA 8092 5502 --aircraft=c172p

"$bin/mp-integration-driver" --listen "$port" --pilot N815CV:8091:5501 --pilot D-EMMA:8092:5502 --shot "$shot"
