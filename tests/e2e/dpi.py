#!/usr/bin/env python3
"""Runs a command with the Wine prefix's screen set to a DPI, then puts the prefix's setting back.

  dpi.py DPI -- COMMAND [ARGS...]

Wine 8 takes the DPI from HKCU\\Control Panel\\Desktop, value LogPixels (REG_DWORD), when a process
starts (HKCC\\Software\\Fonts LogPixels only when that is missing); 96 is 100 %, 144 is 150 %. The prefix
is shared by every Windows test of a ctest run, so a test that uses this must run alone (RUN_SERIAL),
and the value is restored, or removed if there was none, whatever the command does. The command also
gets VELVIN_EXPECTED_DPI=DPI in its environment.
"""
import contextlib
import os
import subprocess
import sys

KEY = r"HKCU\Control Panel\Desktop"
VALUE = "LogPixels"


def _wine():
    return os.environ.get("VELVIN_WINE") or os.environ.get("WINE64", "/usr/lib/wine/wine64")


def current_dpi():
    """The prefix's LogPixels value, or None when it has none."""
    out = subprocess.run([_wine(), "reg", "query", KEY, "/v", VALUE], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL)
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == VALUE and parts[1] == "REG_DWORD":
            return int(parts[2], 0)
    return None


def set_dpi(dpi):
    """Sets LogPixels, or removes it for None."""
    if dpi is None:
        subprocess.run([_wine(), "reg", "delete", KEY, "/v", VALUE, "/f"], capture_output=True,
                       stdin=subprocess.DEVNULL)
    else:
        subprocess.run([_wine(), "reg", "add", KEY, "/v", VALUE, "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL)
    if current_dpi() != dpi:
        raise RuntimeError(f"the prefix's DPI could not be set to {dpi}")


@contextlib.contextmanager
def prefix_dpi(dpi):
    """Programs started inside the block see the screen at `dpi`."""
    before = current_dpi()
    set_dpi(dpi)
    try:
        yield
    finally:
        set_dpi(before)


def main(argv):
    if len(argv) < 3 or argv[1] != "--":
        print(__doc__, file=sys.stderr)
        return 64
    dpi = int(argv[0])
    with prefix_dpi(dpi):
        return subprocess.run(argv[2:], env=dict(os.environ, VELVIN_EXPECTED_DPI=str(dpi))).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
