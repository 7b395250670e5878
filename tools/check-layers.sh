#!/usr/bin/env bash
# The layer check: tools/check-layers.py [ROOT] (see there).
exec python3 "$(dirname "$0")/check-layers.py" "$@"
