#!/usr/bin/env bash
# The whole world from Debian's FlightGear data (flightgear-data-base), Release build:
#   1. import_bench: unpacking the three files beside the import of every land airport
#      (goal: the import in at most three times the unpacking);
#   2. import_memory: peak resident memory of one import (goal: at most 300 MB);
#   3. navdata_bench on the world file just written: the console's load of it (goal: at most 0.5 s).
#
#   bench/import/world.sh [build-folder]      (default: build/release, configured if missing)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
if [ ! -f /usr/share/games/flightgear/Airports/apt.dat.gz ]; then
  echo "FlightGear's data is not installed (apt-get install flightgear-data-base)" >&2
  exit 1
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j2 import_bench import_memory navdata_bench >/dev/null

world=$(mktemp --suffix=.xml)
trap 'rm -f "$world"' EXIT
echo "== machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== import beside unpacking"
"$build/bin/import_bench"
echo "== peak memory"
"$build/bin/import_memory" "$world"
echo "== the console's load of the world file written"
CORVANDEL_WORLD_FILE=$world "$build/bin/navdata_bench" --benchmark_filter='LoadWorld_Indexed|ParseWorld'
