#!/usr/bin/env bash
# Runs form tests on a real X server: a private Xvfb with a small screen, the xcb platform.
# usage: on-xvfb.sh WIDTHxHEIGHT TEST-PROGRAM [ARGUMENTS...]
set -euo pipefail
screen=$1
shift
displays=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$displays" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$displays"' EXIT
for _ in $(seq 100); do
  [ -s "$displays" ] && break
  sleep 0.05
done
[ -s "$displays" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n1 "$displays")" QT_QPA_PLATFORM=xcb "$@"
