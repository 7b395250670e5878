#!/usr/bin/env bash
# Runs a command where Wine sees no serial device of this machine: in a private mount
# namespace whose /dev holds only null, zero, full, random, urandom, tty, shared memory and
# pseudo-terminals of its own. Wine maps every /dev/ttyS*, /dev/ttyUSB* and
# /dev/ttyACM* it finds to a COM port by itself, and /dev/ttyS0 may be the machine's console.
#   tests/windows/wine-sandbox.sh COMMAND [ARGUMENT...]
set -euo pipefail

# The mount points this process sees; in a chroot, only those at or below its root.
mount_points() {
  local point
  while read -r _ _ _ _ point _; do printf '%b\n' "$point"; done </proc/self/mountinfo
}
# (grep reads every line: one that stopped at the first would break the pipe.)
mounted() { mount_points | grep -cx "$1" >/dev/null; }

if [ "${TAMRIN_WINE_SANDBOX:-}" != inside ]; then
  [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
  # Root may make the namespace itself; anyone else gets one in a user namespace of their own.
  owner=()
  [ "$(id -u)" -eq 0 ] || owner=(--map-root-user)
  # A chroot whose root is not a mount point cannot have its root made private, as unshare
  # does by default: there the mounts it sees are made private inside instead.
  propagation=private
  mounted / || propagation=unchanged
  TAMRIN_WINE_SANDBOX=inside exec unshare --mount --propagation "$propagation" "${owner[@]}" \
    bash "$0" "$@"
fi

if ! mounted /; then
  # The mount that holds the root may still pass mounts on to the machine's: nothing is
  # mounted on it here, only on mounts made private.
  mounted /dev || {
    echo "wine-sandbox: /dev is no mount point of this root; bind the machine's /dev onto it" \
      "or the root onto itself" >&2
    exit 1
  }
  mount_points | while read -r point; do mount --make-rprivate "$point"; done
fi

# The machine's /dev stays at hand through a descriptor while the namespace's own covers it;
# mount is told not to resolve the paths through it, which would name the new /dev.
exec 3</dev
mount -t tmpfs -o mode=0755,size=1m tamrin-dev /dev
for node in null zero full random urandom tty; do
  touch "/dev/$node"
  mount --no-canonicalize --bind "/proc/self/fd/3/$node" "/dev/$node"
done
mkdir /dev/pts /dev/shm
# Pseudo-terminals of the namespace's own: the virtual chip's, made inside too.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 tamrin-pts /dev/pts
ln -s pts/ptmx /dev/ptmx
mount --no-canonicalize --rbind /proc/self/fd/3/shm /dev/shm
ln -s /proc/self/fd /dev/fd
exec 3<&-

if compgen -G '/dev/tty[SUA]*' >/dev/null; then
  echo "wine-sandbox: a serial device is still visible; not starting Wine" >&2
  exit 1
fi
exec "$@"
