#!/usr/bin/env bash
# Runs a window test where a screen reader would see it: a private D-Bus session with its
# AT-SPI bus (at-spi2-core) started, and a private Xvfb, with Qt's accessibility on. A
# missing piece ends the test at once, named.
# usage: on-atspi.sh PYTHON TEST-PROGRAM [ARGUMENTS...], PYTHON the reader's interpreter
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=$1
shift
for tool in dbus-run-session dbus-send Xvfb "$python"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian: dbus, xvfb)"; exit 1; }
done
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
  { echo "the AT-SPI bus is missing (Debian: at-spi2-core)"; exit 1; }
"$python" -c 'import pyatspi' 2>/dev/null ||
  { echo "pyatspi is missing (Debian: python3-pyatspi)"; exit 1; }
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The bus's socket goes in a runtime folder of this run's own, and its address on no display
# but this run's Xvfb: a desktop's own bus, or another run's, is never met.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset DISPLAY AT_SPI_BUS_ADDRESS
# Qt waits for the bus to appear and never starts it: asking for its address does.
dbus-run-session -- bash -c '
  timeout 30 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null || { echo "the AT-SPI bus did not start"; exit 1; }
  exec bash "$0" 800x600 "$@"' "$here/../xcb/on-xvfb.sh" "$@"
