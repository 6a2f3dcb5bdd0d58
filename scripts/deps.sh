#!/usr/bin/env bash
# Installs the Debian packages a build needs, only when some are missing.
#   scripts/deps.sh build   compiler, Qt, SQLite, OpenSSL, GoogleTest, Benchmark, and for the Windows
#                           programs and their tests mingw-w64, GoogleTest's sources, Wine and Xvfb
#                           (what test.sh needs)
#   scripts/deps.sh run     what a Release build of the console and the stand-in simulator needs
#   scripts/deps.sh fuzz    clang and its fuzzer runtime
set -euo pipefail
want=(cmake ninja-build g++ pkg-config qt6-base-dev libsqlite3-dev libssl-dev libgtest-dev libgmock-dev
      libbenchmark-dev libpugixml-dev zlib1g-dev locales fonts-dejavu-core ca-certificates)
case "${1:-build}" in
  build) want+=(g++-mingw-w64-x86-64 googletest wine64 wine xvfb) ;;
  run) ;;
  fuzz) want+=(clang libclang-rt-14-dev) ;;
  gui) want+=(xvfb xdotool imagemagick x11-utils) ;;
  *) echo "usage: $0 build|run|fuzz|gui" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
