#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program on the sample data:
# the stand-in simulator in the background, then the console in front of it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVANDEL_TESTS=OFF -DCORVANDEL_BENCH=OFF -DCORVANDEL_FUZZ=off >/dev/null
cmake --build build/release -j "$jobs"
bin=$PWD/build/release/bin
if [ ! -x "$bin/corvandel" ]; then
  echo "The console is not part of this build yet; the libraries and their tests are (./test.sh)."
  exit 0
fi
exec "$bin/corvandel"
