#!/usr/bin/env bash
# Prints the path of a Qt for 64-bit Windows (mingw-w64) of the same version as this machine's
# own Qt, whose moc, rcc and uic the Windows build borrows: code that moc writes for one Qt
# version does not compile against another. In order, it takes
#   1. the tree that TAMRIN_QT_WINDOWS names, as it is;
#   2. the tree cached in ${TAMRIN_CACHE:-~/.cache/tamrin}/qt-VERSION-mingw-w64;
#   3. a prebuilt tarball beside the clone, ../shared/windows/qt-VERSION-mingw-w64.tar.xz,
#      unpacked into that cache (a shortcut only: nothing needs it);
#   4. a tree built into that cache from the qt6-base source package of the machine's own
#      Debian (or Ubuntu) sources: once, some minutes.
# Only the path goes to standard output; what it does goes to standard error.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
say() { echo "windows-qt: $*" >&2; }

if [ -n "${TAMRIN_QT_WINDOWS:-}" ]; then
  [ -x "$TAMRIN_QT_WINDOWS/bin/qt-cmake" ] || {
    say "TAMRIN_QT_WINDOWS=$TAMRIN_QT_WINDOWS holds no bin/qt-cmake"
    exit 1
  }
  echo "$TAMRIN_QT_WINDOWS"
  exit 0
fi

dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed" || {
  say "qt6-base-dev is not installed: its version decides which Qt to make"
  exit 1
}
debian_version=$(dpkg-query -W -f='${Version}\n' qt6-base-dev | head -n 1)
# 6.4.2+dfsg-10 -> 6.4.2 (no epoch, no repacking suffix, no Debian revision).
version=${debian_version#*:}
version=${version%%[+~-]*}
name="qt-$version-mingw-w64"
cache=${TAMRIN_CACHE:-$HOME/.cache/tamrin}
tree="$cache/$name"
tarball="$top/../shared/windows/$name.tar.xz"
log="$cache/$name.log"

# What the console, its tests and its packages take from the tree. A tree is moved into place
# only once whole, so this also tells a finished tree from nothing.
complete() {
  local file
  [ -x "$1/bin/qt-cmake" ] || return 1
  for file in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll \
    plugins/platforms/qwindows.dll; do
    [ -f "$1/$file" ] || return 1
  done
  # The Vista style: a plugin of its own in 6.4, in 6.8 one with the Windows 11 style.
  [ -f "$1/plugins/styles/qwindowsvistastyle.dll" ] ||
    [ -f "$1/plugins/styles/qmodernwindowsstyle.dll" ]
}
if complete "$tree"; then
  echo "$tree"
  exit 0
fi

mkdir -p "$cache"
# One maker at a time per version; a second run waits, then finds the first one's tree.
exec 9>"$cache/$name.lock"
flock -n 9 || {
  say "waiting for another run that is making $tree"
  flock 9
}
if complete "$tree"; then
  echo "$tree"
  exit 0
fi
# Left behind by an interrupted run: never complete, so never taken.
rm -rf "$tree" "$cache/$name".part.*
part=$(mktemp -d "$cache/$name.part.XXXXXX")
scratch=""
cleanup() {
  rm -rf "$part"
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

tarball_state="none"
if [ -f "$tarball" ]; then
  tarball_state="incomplete"
  say "unpacking $tarball into $cache"
  if tar -xJf "$tarball" -C "$part" && complete "$part/$name"; then
    mv -T "$part/$name" "$tree"
    echo "$tree"
    exit 0
  fi
  say "$tarball holds no complete $name: building it instead"
  rm -rf "${part:?}"/*
fi

started=$(date +%s)
: >"$log"
fail() {
  say "$1 (log: $log)"
  say "looked for a Qt $version for mingw-w64 in: TAMRIN_QT_WINDOWS (not set), $tree (none)," \
    "$tarball ($tarball_state), then the qt6-base $version source package (failed)"
  exit 1
}
# Measured on a shared machine: 6.4 some 2,000 to 3,000 CPU seconds (4 min 45 s on 15 cores,
# 32 min on 2), 6.8 nearly twice the CPU seconds (5 min 21 s on 15 cores).
case "$version" in
  6.4.*) takes="about 5 minutes on 15 cores, 30 on 2" ;;
  *) takes="about 5 to 10 minutes on 15 cores, 40 or more on 2" ;;
esac
say "building Qt $version for Windows from the qt6-base source package, once, into $tree:" \
  "$takes (log: $log)"

# A private apt configuration: the machine's own Debian (or Ubuntu) sources, as deb-src, with
# its own lists and cache. The system's apt configuration is read but never changed, and no
# root is needed.
scratch=$(mktemp -d)
apt_dir="$scratch/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$scratch/download"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] || continue
  sed -n -E 's/^[[:space:]]*deb(-src)?([[:space:]])/deb-src\2/p' "$list"
done | awk '!seen[$0]++' >"$apt_dir/sources.list"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  sed -E 's/^[Tt]ypes:.*/Types: deb-src/' "$sources" >"$apt_dir/sources.list.d/${sources##*/}"
done
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  # As root apt downloads as its user _apt, who must reach these folders.
  chmod 755 "$scratch"
  chown _apt "$scratch/download"
fi
apt=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
say "reading the source lists of this machine's sources"
# A source that serves no source packages (a third party's) fails here without harm.
apt-get "${apt[@]}" update >>"$log" 2>&1 ||
  say "some of this machine's sources serve no source packages (see the log)"
# The installed Debian version if it is still served, else another of the same Qt version.
source_version=$(apt-cache "${apt[@]}" showsrc qt6-base 2>>"$log" | sed -n 's/^Version: //p' |
  awk -v want="$debian_version" -v qt="$version" '
    $0 == want { exact = $0 }
    { v = $0; sub(/^[0-9]+:/, "", v); sub(/[+~-].*/, "", v) }
    v == qt && other == "" { other = $0 }
    END { print (exact != "" ? exact : other) }')
[ -n "$source_version" ] || fail "no source package qt6-base $version in this machine's sources"
say "fetching qt6-base $source_version"
(cd "$scratch/download" &&
  apt-get "${apt[@]}" source --download-only "qt6-base=$source_version") >>"$log" 2>&1 ||
  fail "could not fetch qt6-base $source_version"
source="$part/source"
# apt checked the files against the archive's signed index; dpkg-source's own check of the
# .dsc's signature would need debian-keyring, and only warns without it.
dpkg-source -x "$scratch/download/qt6-base_${source_version#*:}.dsc" "$source" >>"$log" 2>&1 ||
  fail "could not unpack qt6-base $source_version"
rm -rf "$scratch"
scratch=""

# Only what the console and its tests need: Core, Gui, Widgets and Test, the Windows platform
# plugin, the Vista style.
switches=(-release -shared -xplatform win32-g++
  # The machine's own host tools (moc, rcc, uic, and in 6.8 syncqt) of the same version: no
  # Qt is built for the build machine.
  -qt-host-path /usr
  -nomake examples -nomake tests
  # Not used by the console: left out, for a smaller tree and a shorter build.
  -no-opengl -no-dbus -no-icu -no-zstd -no-libjpeg -no-feature-vulkan
  -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
  -no-feature-printsupport -no-feature-androiddeployqt
  # Qt's own copies, built into its DLLs: nothing more to ship beside the console.
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-doubleconversion -qt-freetype
  # Debian's tarball drops the Wintab sources that tablet events need on Windows.
  -no-feature-tabletevent)
# Fonts through GDI, as the Windows tier under Wine knows them, in both versions.
case "$version" in
  6.4.*)
    # Direct2D and its platform plugin are not needed. Without Direct2D, Gui lacks the
    # DirectWrite font database that the windows plugin links whenever directwrite3 is on.
    switches+=(-no-feature-direct2d -no-feature-directwrite3) ;;
  *)
    # 6.8's Gui compiles neither with DirectWrite on and Direct2D off (a font loader
    # declared, never defined) nor with DirectWrite off (its GDI database names DirectWrite's
    # types): Direct2D stays on, and only the DirectWrite font database, 6.8's default, is
    # left out.
    switches+=(-no-feature-directwrite3) ;;
esac
build="$part/build"
mkdir "$build"
say "configuring (Qt $version, mingw-w64 $(x86_64-w64-mingw32-g++-posix -dumpversion))"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
# Debian keeps the host Qt's CMake packages below /usr/lib/MULTIARCH, not below the host
# path's lib/cmake where Qt looks by default.
(cd "$build" && "$source/configure" -prefix "$part/$name" "${switches[@]}" -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake") >>"$log" 2>&1 ||
  fail "configuring Qt $version failed"
say "building"
# Every line goes to the log; a line on the terminal for each tenth done. (Read by the shell:
# mawk, Debian's awk, may hold a pipe's lines back until its buffer is full.)
progress() {
  local line shown=0 tenth
  while IFS= read -r line; do
    printf '%s\n' "$line" >&3
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    tenth=$((10 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    [ "$tenth" -gt "$shown" ] || continue
    shown=$tenth
    say "$((10 * tenth))% built"
  done
}
cmake --build "$build" 2>&1 | progress 3>>"$log" || fail "building Qt $version failed"
cmake --install "$build" >>"$log" 2>&1 || fail "installing Qt $version failed"
# Release DLLs still carry their symbol tables, which nothing here needs.
find "$part/$name" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
complete "$part/$name" || fail "the Qt $version built lacks a part the console needs"
mv -T "$part/$name" "$tree"
elapsed=$(($(date +%s) - started))
say "Qt $version for Windows made in $((elapsed / 60)) min $((elapsed % 60)) s," \
  "$(du -sh "$tree" | cut -f 1): $tree"
echo "$tree"
