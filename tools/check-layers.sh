#!/usr/bin/env bash
# Checks that each file includes only the layers its own may include, as the table in
# ARCHITECTURE.md says, and that no file above the system files asks which system it is on.
# Prints every breach as FILE:LINE and exits 1 if there is any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
map="${1:-$top/ARCHITECTURE.md}"

# The table: a fenced block tagged "layers", one "layer: allowed layers" per line.
declare -A allowed
while IFS= read -r line; do
  layer=${line%%:*}
  allowed[$layer]=" $(echo "${line#*:}" | sed 's/(nothing)//') "
done < <(sed -n '/^```layers$/,/^```$/{/^```/d;p}' "$map")
[ ${#allowed[@]} -gt 0 ] || { echo "check-layers: no layers table in $map" >&2; exit 1; }

layer_of() {
  case "$1" in
    src/Tamrin_control.*) echo window ;;
    src/*/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    tools/*) echo tools ;;
  esac
}

breaches=0
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}
cd "$top"
while IFS= read -r file; do
  own=$(layer_of "$file")
  [ -n "$own" ] || continue
  [ -n "${allowed[$own]+set}" ] || { breach "$file: layer '$own' is not in the table"; continue; }
  while IFS=: read -r number included; do
    case "$included" in
      Tamrin_control.h) to=window ;;
      */*) to=${included%%/*} ;;
      *) continue ;;  # a file of the same folder
    esac
    [ -n "${allowed[$to]+set}" ] || continue  # not a layer: a test's or a tool's own folder
    [ "$to" = "$own" ] || [[ "${allowed[$own]}" == *" $to "* ]] ||
      breach "$file:$number: $own may not include $included"
  done < <(grep -n -o -E '^#include "[^"]+"' "$file" | sed -E 's/:#include "(.*)"$/:\1/')
  # Only the system files and the systems' own folders know which system they are built for.
  case "$file" in
    *_posix.* | *_win.* | src/posix/* | src/win32/*) ;;
    *)
      while IFS=: read -r number _; do
        breach "$file:$number: a system test outside the system files"
      done < <(grep -n -E '^#\s*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|_MSC_VER|__MINGW|Q_OS_)' "$file" || true)
      ;;
  esac
done < <(find src tools -name '*.cpp' -o -name '*.h' | sort)

if [ $breaches -gt 0 ]; then
  echo "check-layers: $breaches finding(s) against the layers in ${map#"$top"/}"
  exit 1
fi
echo "check-layers: every include keeps to its layer"
