#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program on the sample data:
# the stand-in simulator in the background, then the console in front of it. The simulator stops
# when the console closes.
#
# The simulator's event log goes to this terminal and to build/run/sim.log; commands for it
# ("key 9", "com1 118.25", "status", ... see build/release/bin/corvandel-sim --help) go into
# the pipe build/run/sim-input, for example:   echo "key 9" > build/run/sim-input
#
# ./run.sh --flightgear starts FlightGear at PHNL instead, with the FlightGear bridge and the console
# on PHNL's data (tools/corvandel-fgbridge/run-flightgear.sh).
set -euo pipefail
cd "$(dirname "$0")"
[ "${1:-}" = "--flightgear" ] && exec tools/corvandel-fgbridge/run-flightgear.sh
root=$PWD
scripts/deps.sh run
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVANDEL_TESTS=OFF -DCORVANDEL_BENCH=OFF -DCORVANDEL_FUZZ=off >/dev/null
cmake --build build/release -j "$jobs" --target corvandel corvandel-sim corvandel-import
bin=$root/build/release/bin

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
There is no display to show the console on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it on a virtual X display instead, for example:
    apt-get install -y xvfb x11vnc        # once
    Xvfb :99 -screen 0 1280x1024x24 &
    DISPLAY=:99 ./run.sh
and look at it with a VNC viewer (x11vnc -display :99) or take screenshots
(DISPLAY=:99 import -window root shot.png, from the imagemagick package).
EOF
  exit 1
fi

run=$root/build/run
mkdir -p "$run"
rm -f "$run/sim-input"
mkfifo "$run/sim-input"
# Held open here so that the simulator's input stays open while nobody writes to the pipe.
exec 9<>"$run/sim-input"

sim_pid=
stop_simulator() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  exec 9>&- || true
  rm -f "$run/sim-input"
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM

cd "$root/sample"
"$bin/corvandel-sim" --data Airport.xml --airport EDDN <&9 > >(tee "$run/sim.log") 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q ' ready ' "$run/sim.log" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "the stand-in simulator did not start" >&2; exit 1; }
  sleep 0.1
done
echo "Stand-in simulator running (pid $sim_pid); click \"Connect To FS\" in the console."
echo "Commands for the simulator: echo \"key 9\" > $run/sim-input"
status=0
"$bin/corvandel" || status=$?
exit "$status"
