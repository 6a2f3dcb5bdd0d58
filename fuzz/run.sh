#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   fuzz/run.sh <target> [seconds] [extra libFuzzer flags...]
# New inputs go to build/fuzz-corpus/<target>; the seed corpus kept in fuzz/ is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh <target> [seconds] [libFuzzer flags...]}
seconds=${2:-60}
shift $(( $# > 1 ? 2 : 1 ))
scripts/deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANDEL_GUI=OFF -DCORVANDEL_TESTS=OFF -DCORVANDEL_BENCH=OFF -DCORVANDEL_SANITIZE=ON \
  -DCORVANDEL_FUZZ=libfuzzer >/dev/null
cmake --build build/fuzz --target "$target"
seeds=$(cat "build/fuzz/fuzz-bin/$target.corpus")
mkdir -p "build/fuzz-corpus/$target"
exec "build/fuzz/fuzz-bin/$target" -max_total_time="$seconds" -print_final_stats=1 "$@" \
  "build/fuzz-corpus/$target" $seeds
