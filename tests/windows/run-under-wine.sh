#!/usr/bin/env bash
# The Windows tier of the test command: the Windows build's tests and the real tamrin.exe,
# run by Wine in a sandbox without the machine's serial devices (wine-sandbox.sh), on a
# private Xvfb. Ends with a summary line in ctest's words, which the test command counts.
#   tests/windows/run-under-wine.sh LINUX_BUILD WINDOWS_BUILD QT_PREFIX ZIP SETUP
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${TAMRIN_WINE_SANDBOX:-}" != inside ]; then
  # Wine never runs where it could see this machine's serial devices: where the sandbox
  # cannot be made there is no Windows tier, and the sandbox's own words say why.
  if ! why=$("$here/wine-sandbox.sh" true 2>&1); then
    echo "Under Wine: SKIPPED, this machine gives no sandbox without its serial devices: $why"
    exit 0
  fi
  exec "$here/wine-sandbox.sh" bash "$0" "$@"
fi
linux_build=$1
windows_build=$2
qt=$3
zip=$4
setup=$5

work=$(mktemp -d)
chmod 700 "$work"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$work/prefix"
# The end-to-end test's chips are published at these links, mapped as COM5 and COM12.
ports="$work/ports"
mkdir -m 700 "$ports"
"$here/wine-prefix.sh" "$WINEPREFIX" "COM5=$ports/com5" "COM12=$ports/com12"

# A display of its own, on a number that is free (a killed run may leave a lock behind).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
# One server and one set of Wine's own services for every program here, started apart and on
# the display: they would hold on to a test's output, and what the server prints at its end
# stays out of it.
wineserver --persistent >/dev/null 2>&1
timeout --kill-after=30 300 wine cmd /c exit >/dev/null 2>&1
spool="$work/spool"
mkdir "$spool"
"$here/reader-service.sh" "$spool" "$linux_build/tests/recording_reader" &
service=$!
cleanup() {
  kill "$service" 2>/dev/null
  wineserver --kill 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

to_windows() { echo "Z:${1//\//\\}"; }
# The DLLs from the Qt tree and the compiler's runtime, the plugins from the Qt tree; temporary
# folders on drive Z, where the reader service finds them.
export WINEPATH="$(to_windows "$qt/bin");$(to_windows "$windows_build/runtime")"
export QT_PLUGIN_PATH=$(to_windows "$qt/plugins")
export TAMRIN_READER_SPOOL=$(to_windows "$spool")
mkdir "$work/temp"
export TEMP=$(to_windows "$work/temp") TMP=$(to_windows "$work/temp")

passed=0
failed=0
# Runs a GoogleTest program and counts its tests: run LIMIT PROGRAM [ARGUMENT...]. A program
# still running LIMIT seconds on is stuck: it is stopped, and counts as a failure. Each limit is
# many times what its program takes (1 to 12 s on a fast machine) and above what its own waits
# may add up to when it fails (the record tests' reader service is given 3 minutes, the console's
# steps under Wine 30 s each).
run() {
  local limit=$1 log status started=$SECONDS
  shift
  log=$(mktemp)
  timeout --verbose --kill-after=30 "$limit" "$@" 2>&1 | tr -d '\r' | tee "$log"
  status=${PIPESTATUS[0]}
  echo "(it took $((SECONDS - started)) s)"
  local ok bad
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -n 1)
  bad=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${ok:-0}))
  failed=$((failed + ${bad:-0}))
  [ "$status" -eq 0 ] || [ "${bad:-0}" -gt 0 ] || failed=$((failed + 1))
  rm -f "$log"
}
run 120 wine "$windows_build/device_tests.exe"
run 120 wine "$windows_build/serial_tests.exe"
# Summer time by POSIX rules has no Windows form.
# Under Wine, a signal.edf removed while it is open goes unseen by the next flush (the
# other files' removal is seen); on Windows its handle reports the delete as pending.
run 600 wine "$windows_build/record_tests.exe" \
  --gtest_filter=-RowTimes.FollowTheLocalClockAcrossSecondsAndAnOffsetChange:Recording.WhatWasRemovedIsNamed
# Wine draws every character of a receive pane grabbed off the screen as the missing-glyph
# box, so the pictures of single bytes are compared on Linux only.
QT_QPA_PLATFORM=offscreen run 120 wine "$windows_build/widget_tests.exe" \
  --gtest_filter=-ShownBytes.*
# Python reads the saved waveform back on Linux only.
QT_QPA_PLATFORM=offscreen run 300 wine "$windows_build/form_tests.exe" \
  --gtest_filter=-ChartInspection.SavedPointsAndPicturesReadBackInOtherTools

# The real console, from the zip as an operator unpacks it, on the X server through Wine's
# own driver.
unzip -q "$zip" -d "$work/zip"
console=$(find "$work/zip" -name tamrin.exe)
run 600 env -u WINEPATH -u QT_PLUGIN_PATH TAMRIN_WINE_CONSOLE="$console" \
  TAMRIN_WINE_PORTS="$ports" "$linux_build/tests/wine_e2e_tests"

# The installer, silently, as an administrator deploys it: the program and its uninstaller
# below Program Files, a Start menu entry; the uninstaller (which hands over to a copy of
# itself and returns at once) takes them away again.
installs() {
  local installed="$WINEPREFIX/drive_c/Program Files/Tamrin"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
  # Each program of the installer is given five minutes.
  timeout --verbose --kill-after=30 300 wine "$setup" /S &&
    [ -f "$installed/tamrin.exe" ] && [ -f "$installed/Qt6Widgets.dll" ] &&
    [ -f "$installed/platforms/qwindows.dll" ] && [ -f "$installed/Uninstall.exe" ] &&
    [ -f "$menu/Tamrin console/Tamrin console.lnk" ] && [ -f "$installed/README.txt" ] &&
    timeout --verbose --kill-after=30 300 wine "$installed/Uninstall.exe" /S || return 1
  for _ in $(seq 300); do
    [ ! -e "$installed/tamrin.exe" ] && [ ! -e "$menu/Tamrin console" ] && return 0
    sleep 0.1
  done
  return 1
}
if installs; then
  echo "The installer installs and uninstalls the console: passed"
  passed=$((passed + 1))
else
  echo "The installer installs and uninstalls the console: FAILED"
  failed=$((failed + 1))
fi

total=$((passed + failed))
percent=$((total > 0 ? 100 * passed / total : 0))
echo "Under Wine: $percent% tests passed, $failed tests failed out of $total"
[ "$failed" -eq 0 ]
