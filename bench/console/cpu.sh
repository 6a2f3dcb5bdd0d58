#!/usr/bin/env bash
# CPU of the console process while it is connected to the stand-in simulator serving 150 aircraft,
# averaged over 60 s (goal: at most 3 % of one core). Release build; needs Xvfb and xdotool.
#
#   bench/console/cpu.sh [build-folder] [seconds]   (defaults: build/release, 60)
#
# The simulator runs on a private socket folder; the real corvandel program runs on a private X
# display in a copy of sample/, and xdotool presses its "Connect To FS" button. The CPU time is
# read from /proc/<pid>/stat (user + system) at the start and the end of the window.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-60}

command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j2 corvandel corvandel-sim >/dev/null

folder=$(mktemp -d)
sockets=$(mktemp -d)
chmod 700 "$sockets"
xvfb_pid=
sim_pid=
console_pid=
cleanup() {
  [ -n "$console_pid" ] && kill "$console_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$folder" "$sockets"
}
trap cleanup EXIT
cp "$root/sample/Airport.xml" "$root/sample/script.txt" "$root/sample/ATC.txt" "$folder/"

display=
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# The simulator reads commands from a pipe that stays open.
mkfifo "$folder/sim-input"
(cd "$folder" && exec "$build/bin/corvandel-sim" --socket-dir "$sockets" --aircraft 150 --seed 7 \
  <"$folder/sim-input" >"$folder/sim.log" 2>&1) &
sim_pid=$!
exec 9>"$folder/sim-input"
for _ in $(seq 100); do grep -q ' ready ' "$folder/sim.log" 2>/dev/null && break; sleep 0.1; done

(cd "$folder" && CORVANDEL_RUNTIME_DIR=$sockets DISPLAY=$display exec "$build/bin/corvandel" >"$folder/console.log" 2>&1) &
console_pid=$!
window=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^Corvandel - V1\.01$' | head -1)
# "Connect To FS" sits at (4, 12) in the window and is 92 x 22 pixels.
DISPLAY=$display xdotool mousemove --window "$window" 50 23 click 1
for _ in $(seq 100); do grep -q 'client-connected' "$folder/sim.log" && break; sleep 0.1; done
grep -q 'client-connected' "$folder/sim.log" || { echo "the console did not connect"; cat "$folder/sim.log"; exit 1; }
sleep 3  # let the traffic settle on the scope

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$console_pid/stat"; }
before=$(cpu)
start=$(date +%s%N)
sleep "$seconds"
after=$(cpu)
end=$(date +%s%N)
echo 'status' >&9
sleep 0.5
elapsed_ms=$(((end - start) / 1000000))
used_ms=$(((after - before) * 1000 / ticks))
echo "simulator: $(grep ' status ' "$folder/sim.log" | tail -1)"
echo "console CPU: ${used_ms} ms in ${elapsed_ms} ms = $(awk -v u="$used_ms" -v e="$elapsed_ms" 'BEGIN {printf "%.2f", 100 * u / e}') % of one core (goal: 3 %)"
