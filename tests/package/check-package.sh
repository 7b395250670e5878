#!/usr/bin/env bash
# Builds the .deb from a finished build and checks what it holds and what it depends on.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
status=0
for file in ./usr/bin/tamrin ./usr/bin/tamrin-chip ./usr/share/applications/tamrin.desktop \
            ./usr/share/icons/hicolor/scalable/apps/tamrin.svg ./usr/share/doc/tamrin/README.md \
            ./usr/share/doc/tamrin/changelog.gz; do
  grep -qE " ${file//./\\.}\$" <<<"$contents" || { echo "missing from the package: $file"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 qt6-qpa-plugins \
               fonts-freefont-ttf; do
  grep -q "$package" <<<"$depends" || { echo "missing dependency: $package ($depends)"; status=1; }
done
# The console writes EDF+ itself: EDFlib is only the tests' reader.
if grep -q libedf <<<"$depends"; then
  echo "the package depends on EDFlib: $depends"
  status=1
fi
# The desktop entry as installed, and the icon it names.
dpkg-deb -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/tamrin.desktop" || status=1
icon=$(sed -n 's/^Icon=//p' "$out/root/usr/share/applications/tamrin.desktop")
[ -f "$out/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  { echo "the desktop entry names an icon the package lacks: $icon"; status=1; }
[ $status -eq 0 ] && echo "package $(basename "$deb") holds both programs and the desktop entry"
exit $status
