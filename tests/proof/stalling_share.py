"""A share that never answers in time, as a server off the network does: every look-up below
the root (the share's folder itself included) stalls for SECONDS, then finds nothing. The root
lists as empty at once, so that a look-up in a folder the stall holds up is the only wait.

    /usr/bin/python3 stalling_share.py MOUNTPOINT SECONDS

Runs in the foreground until unmounted (fusermount3 -u) or killed. Every request is served on
its own thread, so stalls overlap as they would on the network."""

import errno
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class StallingShare(Operations):
    def __init__(self, seconds):
        self.seconds = seconds

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        time.sleep(self.seconds)
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path == "/":
            return [".", ".."]
        time.sleep(self.seconds)
        raise FuseOSError(errno.ENOENT)


def main():
    mountpoint, seconds = sys.argv[1], float(sys.argv[2])
    FUSE(StallingShare(seconds), mountpoint, foreground=True, nothreads=False)


if __name__ == "__main__":
    main()
