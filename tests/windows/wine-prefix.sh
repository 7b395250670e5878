#!/usr/bin/env bash
# Makes a fresh Wine prefix for the console's tests, inside tests/windows/wine-sandbox.sh:
# Wine's own fonts copied in and the Windows fonts the window asks for mapped to Liberation
# (Debian's Wine reads neither by itself), and COM ports mapped to paths given.
#   tests/windows/wine-prefix.sh PREFIX [COMn=PATH...]
set -euo pipefail
[ "${TAMRIN_WINE_SANDBOX:-}" = inside ] || { echo "$0: run inside wine-sandbox.sh" >&2; exit 2; }
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A boot that leaves no system files (seen once on a busy machine: every later start then
# says "could not load kernel32.dll") is made again, once, before any test runs.
for attempt in 1 2; do
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # Five minutes each at most: a boot that hangs is a boot that failed.
  timeout --kill-after=30 300 wineboot --init >/dev/null 2>&1 || true
  timeout --kill-after=30 300 wineserver --wait || true
  [ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] && break
  echo "$0: Wine made no system files in $prefix (boot $attempt)" >&2
done
[ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] || exit 1
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
replacements='HKCU\Software\Wine\Fonts\Replacements'
for font in "Arial:Liberation Sans" "Courier New:Liberation Mono" \
            "Times New Roman:Liberation Serif" "MS Sans Serif:Liberation Sans"; do
  wine reg add "$replacements" /v "${font%%:*}" /d "${font#*:}" /f >/dev/null 2>&1
done
for port in "$@"; do
  wine reg add 'HKLM\Software\Wine\Ports' /v "${port%%=*}" /d "${port#*=}" /f >/dev/null 2>&1
done
# The ports are read when the server starts: the next program starts a new one.
timeout --kill-after=30 300 wineserver --wait
