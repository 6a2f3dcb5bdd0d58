#!/usr/bin/env bash
# Start-up time of the console with the world-scale airport file (goal: at most 1.5 s until the
# main window is shown, Release build).
#
#   bench/console/startup.sh [build-folder]      (default: build/release, configured if missing)
#
# 1. console_startup_bench: the main window built and shown in process (offscreen), five rounds.
# 2. When Xvfb and xdotool are installed: the real corvandel program started five times on a
#    private X display, timed from the start of the process until its window is mapped.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
world=$root/../shared/data/world.xml.gz

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j2 console_startup_bench corvandel >/dev/null

echo "== in process (constructor + show, offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bin/console_startup_bench"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "== Xvfb or xdotool missing: the whole-process measurement is skipped"
  exit 0
fi

folder=$(mktemp -d)
xvfb_pid=
console_pid=
cleanup() {
  [ -n "$console_pid" ] && kill "$console_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT
zcat "$world" >"$folder/Airport.xml"
cp "$root/sample/script.txt" "$root/sample/ATC.txt" "$folder/"

# A display nobody uses.
display=
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

echo "== whole process on Xvfb $display (start until the window is mapped)"
times=()
for round in 1 2 3 4 5; do
  start=$(date +%s%N)
  (cd "$folder" && DISPLAY=$display exec "$build/bin/corvandel" >/dev/null 2>&1) &
  console_pid=$!
  # xdotool's own --sync waits in steps of half a second; ask every few milliseconds instead.
  until DISPLAY=$display xdotool search --onlyvisible --name '^Corvandel - V1\.01$' >/dev/null 2>&1; do
    kill -0 "$console_pid" 2>/dev/null || { echo "the console ended before its window showed"; exit 1; }
    sleep 0.005
  done
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  times+=("$ms")
  echo "round $round: $ms ms"
  kill "$console_pid"
  wait "$console_pid" 2>/dev/null || true
  console_pid=
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "median: $(echo "$sorted" | sed -n 3p) ms (goal: 1500 ms)"
