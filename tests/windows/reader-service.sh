#!/usr/bin/env bash
# Answers the Windows record tests under Wine, which cannot run the Linux readers: each
# SPOOL/NAME.request names a kind ("session" or "edflib") and a Unix path; the answer is
# what recording_reader prints, in SPOOL/NAME.json. Runs until killed.
#   tests/windows/reader-service.sh SPOOL RECORDING_READER
set -uo pipefail
spool=$1
reader=$2
shopt -s nullglob
while sleep 0.02; do
  for request in "$spool"/*.request; do
    { read -r kind; read -r path; } <"$request"
    rm -f "$request"
    name=${request%.request}
    "$reader" "$kind" "$path" >"$name.part" 2>"$name.err" || echo '{}' >"$name.part"
    mv "$name.part" "$name.json"
  done
done
