#!/usr/bin/env bash
# Installs what the console needs (Debian or Ubuntu), builds it, then runs the console with
# the virtual chip ("run") or every test headless ("test").
set -euo pipefail

usage() {
  echo "usage: tools/setup.sh run|test" >&2
  exit 2
}
[ $# -eq 1 ] || usage
mode=$1
case "$mode" in run | test) ;; *) usage ;; esac

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libbenchmark-dev
          fonts-liberation fonts-dejavu-core)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

case "$mode" in
  test)
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
    ;;
  run)
    exec "$build/tamrin"
    ;;
esac
