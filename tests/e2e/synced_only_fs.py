#!/usr/bin/python3
"""A file system in memory that keeps of each file only what was synced, to cut the power.

usage: synced_only_fs.py MOUNTPOINT OUT [--sync-delay SECONDS|never]

Names (folders, files) last as soon as they are made; a file's data only from its last
fsync or fdatasync on. Creating the file ".power-cut" at the top cuts the power: what would
survive is written below OUT, then OUT/.done is made.

With --sync-delay each sync takes that long, as on a USB stick, an SD card or a network
share; "never": a sync never returns, a disk that stopped answering. The file system does
one thing at a time, so nothing else is done meanwhile either. While a sync is held, OUT/.held
holds its number (the first is 1).
"""
import errno
import stat
import sys
import threading
import time
from pathlib import Path

from fusepy import FUSE, FuseOSError, Operations

POWER_CUT = "/.power-cut"


class SyncedOnly(Operations):
    def __init__(self, out, sync_delay=0.0):
        self.out = Path(out)
        self.sync_delay = sync_delay
        self.syncs = 0
        self.folders = {"/"}
        self.files = {}  # path: the data as written
        self.synced = {}  # path: the data at its last sync
        self.guard = threading.Lock()

    def _cut_the_power(self):
        for folder in sorted(self.folders):
            (self.out / folder.lstrip("/")).mkdir(parents=True, exist_ok=True)
        for path in self.files:
            (self.out / path.lstrip("/")).write_bytes(self.synced.get(path, b""))
        (self.out / ".done").write_bytes(b"")

    def getattr(self, path, fh=None):
        now = time.time()
        times = {"st_atime": now, "st_mtime": now, "st_ctime": now, "st_uid": 0, "st_gid": 0}
        if path in self.folders:
            return dict(times, st_mode=stat.S_IFDIR | 0o755, st_nlink=2, st_size=0, st_ino=0)
        if path in self.files:
            return dict(times, st_mode=stat.S_IFREG | 0o644, st_nlink=1,
                        st_size=len(self.files[path]))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        prefix = path.rstrip("/") + "/"
        names = {p[len(prefix):] for p in list(self.folders) + list(self.files)
                 if p.startswith(prefix) and p != path and "/" not in p[len(prefix):]}
        return [".", ".."] + sorted(names)

    def mkdir(self, path, mode):
        if path in self.folders or path in self.files:
            raise FuseOSError(errno.EEXIST)
        self.folders.add(path)

    def rmdir(self, path):
        self.folders.discard(path)

    def create(self, path, mode, fi=None):
        with self.guard:
            if path == POWER_CUT:
                self._cut_the_power()
            self.files[path] = bytearray()
        return 0

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        return bytes(self.files[path][offset:offset + size])

    def write(self, path, data, offset, fh):
        with self.guard:
            content = self.files[path]
            if len(content) < offset:
                content.extend(b"\0" * (offset - len(content)))
            content[offset:offset + len(data)] = data
        return len(data)

    def truncate(self, path, length, fh=None):
        with self.guard:
            content = self.files[path]
            del content[length:]
            content.extend(b"\0" * (length - len(content)))

    def fsync(self, path, datasync, fh):
        if self.sync_delay:
            self._hold()
        with self.guard:
            self.synced[path] = bytes(self.files[path])
        return 0

    def _hold(self):
        self.syncs += 1
        held = self.out / ".held"
        held.write_text(str(self.syncs))
        if self.sync_delay == float("inf"):
            while True:
                time.sleep(60)
        time.sleep(self.sync_delay)
        held.unlink()

    def unlink(self, path):
        self.files.pop(path, None)
        self.synced.pop(path, None)

    def rename(self, old, new):
        raise FuseOSError(errno.ENOSYS)

    def chmod(self, path, mode):
        return 0

    def chown(self, path, uid, gid):
        return 0

    def utimens(self, path, times=None):
        return 0

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        return 0


def main():
    delay = 0.0
    if len(sys.argv) == 5 and sys.argv[3] == "--sync-delay":
        delay = float("inf") if sys.argv[4] == "never" else float(sys.argv[4])
    elif len(sys.argv) != 3:
        sys.exit(__doc__)
    FUSE(SyncedOnly(sys.argv[2], delay), sys.argv[1], foreground=True, nothreads=True)


if __name__ == "__main__":
    main()
