#!/usr/bin/env python3
"""Runs a command with its output discarded and prints "cpu wall peak" for it:
CPU seconds (user plus system) and wall seconds to the microsecond, and the
peak resident set in kilobytes, all from the kernel's rusage of the child.

GNU time truncates CPU times to 10 ms, which turns a 35 ms run into 0.02 s
and makes the ratios of short runs meaningless; this keeps their precision.

Usage: timed_run.py COMMAND [ARG...]   (the command's status is ignored)
"""
import os
import sys
import time


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    _, _, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    print(f"{usage.ru_utime + usage.ru_stime:.4f} {wall:.4f} {usage.ru_maxrss}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
