#!/usr/bin/env bash
# Checks what a user gets:
#   check-package.sh install BUILD_DIR "PROGRAMS"   cmake --install into a scratch root under /usr
#   check-package.sh deb BUILD_DIR "PROGRAMS"       cpack -G DEB, then the package's file list,
#                                                   its dependencies and its files unpacked
# PROGRAMS is the build's list of our programs (semicolon-separated).
set -euo pipefail
mode=$1
build=$2
IFS=';' read -r -a programs <<<"$3"
app=org.example.corvandel
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files every install must hold, relative to the prefix.
expected=(
  share/applications/$app.desktop
  share/icons/hicolor/scalable/apps/$app.svg
  share/metainfo/$app.metainfo.xml
  share/corvandel/sample/Airport.xml
  share/corvandel/sample/script.txt
  share/corvandel/sample/ATC.txt
)
for program in "${programs[@]}"; do
  expected+=(bin/"$program" share/man/man1/"$program".1.gz)
done
for program in corvandel corvandel-sim; do
  [[ " ${programs[*]} " == *" $program "* ]] || fail "the build does not list $program among its programs"
done

case "$mode" in
  install)
    DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log"
    root=$scratch/root
    ;;
  deb)
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
      { cat "$scratch/cpack.log" >&2; exit 1; }
    deb=$(ls "$scratch"/out/corvandel_*.deb)
    dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents"
    for file in "${expected[@]}"; do
      grep -qx "\./usr/$file" "$scratch/contents" || fail "the package lacks /usr/$file"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libc6; do
      [[ "$depends" == *"$library"* ]] || fail "the package's Depends ($depends) lack $library"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = corvandel ] || fail "the package is not named corvandel"
    dpkg-deb -x "$deb" "$scratch/root"
    root=$scratch/root
    ;;
  *)
    echo "usage: $0 install|deb BUILD_DIR PROGRAMS" >&2
    exit 2
    ;;
esac

for file in "${expected[@]}"; do
  [ -e "$root/usr/$file" ] || fail "/usr/$file is not installed"
done
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
  zcat "$root/usr/share/man/man1/$program.1.gz" 2>/dev/null | grep -q '^\.TH ' ||
    fail "the manual page of $program is not a manual page"
done
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "the AppStream metadata does not validate"; }
for program in "${programs[@]}"; do
  grep -q "<binary>$program</binary>" "$root/usr/share/metainfo/$app.metainfo.xml" ||
    fail "the AppStream metadata does not name $program"
done
xmllint --noout "$root/usr/share/icons/hicolor/scalable/apps/$app.svg" || fail "the icon is not well-formed"

# The installed console answers --help and --version without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 \
  "$root/usr/bin/corvandel" --version) || fail "corvandel --version failed"
[[ "$version" == "corvandel "[0-9]* ]] || fail "corvandel --version printed '$version'"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 \
  "$root/usr/bin/corvandel" --help | grep -q '^Usage: corvandel' || fail "corvandel --help printed no usage"

[ "$failures" -eq 0 ] || exit 1
echo "$mode: ${#expected[@]} files in place"
