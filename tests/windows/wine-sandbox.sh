#!/usr/bin/env bash
# Runs a command where Wine sees no serial device of this machine: in a private mount
# namespace whose /dev holds only null, zero, full, random, urandom, tty, shared memory and
# pseudo-terminals of its own. Wine maps every /dev/ttyS*, /dev/ttyUSB* and
# /dev/ttyACM* it finds to a COM port by itself, and /dev/ttyS0 may be the machine's console.
#   tests/windows/wine-sandbox.sh COMMAND [ARGUMENT...]
set -euo pipefail

if [ "${TAMRIN_WINE_SANDBOX:-}" != inside ]; then
  [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
  # Root may make the namespace itself; anyone else gets one in a user namespace of their own.
  owner=()
  [ "$(id -u)" -eq 0 ] || owner=(--map-root-user)
  TAMRIN_WINE_SANDBOX=inside exec unshare --mount --propagation private "${owner[@]}" \
    bash "$0" "$@"
fi

host_dev=$(mktemp -d)
mount --rbind /dev "$host_dev"
mount -t tmpfs -o mode=0755,size=1m tamrin-dev /dev
for node in null zero full random urandom tty; do
  touch "/dev/$node"
  mount --bind "$host_dev/$node" "/dev/$node"
done
mkdir /dev/pts /dev/shm
# Pseudo-terminals of the namespace's own: the virtual chip's, made inside too.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 tamrin-pts /dev/pts
ln -s pts/ptmx /dev/ptmx
mount --rbind "$host_dev/shm" /dev/shm
ln -s /proc/self/fd /dev/fd
umount --lazy "$host_dev"
rmdir "$host_dev"

if compgen -G '/dev/tty[SUA]*' >/dev/null; then
  echo "wine-sandbox: a serial device is still visible; not starting Wine" >&2
  exit 1
fi
exec "$@"
