#!/usr/bin/env bash
# Builds the .deb from a finished build and checks it as Debian would: what it holds, what it
# depends on, its desktop entry and AppStream metadata, its programs' hardening, and lintian.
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
for file in ./usr/bin/tamrin ./usr/bin/tamrin-chip \
            ./usr/share/applications/com.brenlow.Tamrin.desktop \
            ./usr/share/metainfo/com.brenlow.Tamrin.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/tamrin.svg ./usr/share/doc/tamrin/README.md \
            ./usr/share/doc/tamrin/changelog.gz ./usr/share/doc/tamrin/copyright \
            ./usr/share/man/man1/tamrin.1.gz ./usr/share/man/man1/tamrin-chip.1.gz; do
  grep -qE " ${file//./\\.}\$" <<<"$contents" || { echo "missing from the package: $file"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
# The window's icon needs Qt's SVG icon engine, in whichever package this release ships it.
icon_engine=$(dpkg-query -S '*/qt6/plugins/iconengines/libqsvgicon.so' 2>/dev/null |
              sed -n '1s/[:,].*//p')
[ -n "$icon_engine" ] || { echo "no package here holds Qt's SVG icon engine"; status=1; }
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 qt6-qpa-plugins \
               fonts-freefont-ttf $icon_engine; do
  grep -q "$package" <<<"$depends" || { echo "missing dependency: $package ($depends)"; status=1; }
done
# The console writes EDF+ itself: EDFlib is only the tests' reader.
if grep -q libedf <<<"$depends"; then
  echo "the package depends on EDFlib: $depends"
  status=1
fi
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "$maintainer" = "Tamrin console maintainers <tamrin@brenlow.com>" ] ||
  { echo "the maintainer is $maintainer"; status=1; }
dpkg-deb -x "$deb" "$out/root"
# The desktop entry and the metadata as installed, and the icon they name.
desktop="$out/root/usr/share/applications/com.brenlow.Tamrin.desktop"
desktop-file-validate "$desktop" || status=1
appstreamcli validate --no-net \
  "$out/root/usr/share/metainfo/com.brenlow.Tamrin.metainfo.xml" || status=1
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$out/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  { echo "the desktop entry names an icon the package lacks: $icon"; status=1; }
# Both programs: bound at start with read-only relocations, fortified, no RUNPATH.
for program in tamrin tamrin-chip; do
  dynamic=$(readelf -d "$out/root/usr/bin/$program")
  grep -q "BIND_NOW\|FLAGS.*NOW" <<<"$dynamic" || { echo "$program is not bound at start"; status=1; }
  if grep -q "RUNPATH\|RPATH" <<<"$dynamic"; then echo "$program has a RUNPATH"; status=1; fi
  segments=$(readelf -lW "$out/root/usr/bin/$program")
  grep -q GNU_RELRO <<<"$segments" || { echo "$program: no RELRO"; status=1; }
  symbols=$(readelf -sW --dyn-syms "$out/root/usr/bin/$program")
  grep -q "__.*_chk" <<<"$symbols" || { echo "$program has no fortified functions"; status=1; }
done
# The manual pages read as manual pages.
for program in tamrin tamrin-chip; do
  page=$(MANWIDTH=80 man -l "$out/root/usr/share/man/man1/$program.1.gz" 2>/dev/null || true)
  grep -q "usage: $program" <<<"$page" || { echo "the manual page of $program does not read"; status=1; }
done
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || status=1
[ $status -eq 0 ] && echo "package $(basename "$deb") holds both programs, their manuals and metadata"
exit $status
