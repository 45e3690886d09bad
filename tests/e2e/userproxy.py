"""The Wine prefix's user proxy setting for one end-to-end run, with the loopback test proxy behind it.

  with UserProxy(work) as proxy:        # proxy.port, proxy.requests() (the request lines it received)
      run = harness.run(...)

Starts tests/fixtures/proxy/http_proxy.py, sets the current user's Internet Options proxy to it (the binary
value "DefaultConnectionSettings" that WinHttpGetIEProxyConfigForCurrentUser reads, in Wine as in Windows),
and on leaving puts the previous value back (or removes it) and stops the proxy: the prefix is shared by
every test of a ctest run. The proxy is named "localhost" while the content origin is 127.0.0.1: Wine's
WinHTTP sends a request to a proxy with the same host name as the origin's in origin form, as if it were
the origin itself.
"""
import os
import re
import struct
import subprocess
import sys
import time
from pathlib import Path

PROXY = Path(__file__).resolve().parents[1] / "fixtures" / "proxy" / "http_proxy.py"
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
VALUE = "DefaultConnectionSettings"


def settings_bytes(proxy, bypass):
    """Version, change counter, flags (direct | fixed proxy), then the counted proxy, bypass and script texts."""
    def text(t):
        return struct.pack("<I", len(t)) + t.encode("ascii")
    return struct.pack("<III", 0x46, 1, 1 | 2) + text(proxy) + text(bypass) + text("") + bytes(32)


def reg(*args, check=True):
    wine = os.environ.get("VELVIN_WINE") or os.environ.get("WINE64", "/usr/lib/wine/wine64")
    return subprocess.run([wine, "reg", *args], capture_output=True, text=True, check=check)


class UserProxy:
    def __init__(self, work, bypass="<local>", require_credentials=False):
        self.work = Path(work)
        self.bypass = bypass
        self.require_credentials = require_credentials
        self.log = self.work / "proxy.log"
        self.port = None
        self._process = None
        self._previous = None

    def __enter__(self):
        self.work.mkdir(parents=True, exist_ok=True)
        port_file = self.work / "proxy.port"
        port_file.unlink(missing_ok=True)
        self.log.unlink(missing_ok=True)
        command = [sys.executable, str(PROXY), "--port", "0", "--port-file", str(port_file), "--log", str(self.log)]
        if self.require_credentials:
            command.append("--require-credentials")
        self._process = subprocess.Popen(command)
        deadline = time.time() + 15
        while not port_file.exists():
            if time.time() > deadline or self._process.poll() is not None:
                self._stop()
                raise RuntimeError("the test proxy did not start")
            time.sleep(0.05)
        self.port = int(port_file.read_text())
        found = reg("query", KEY, "/v", VALUE, check=False)
        m = re.search(r"REG_BINARY\s+([0-9A-Fa-f]*)", found.stdout) if found.returncode == 0 else None
        self._previous = m.group(1) if m else None
        reg("add", KEY, "/v", VALUE, "/t", "REG_BINARY", "/d",
            settings_bytes(f"localhost:{self.port}", self.bypass).hex(), "/f")
        return self

    def __exit__(self, *exc):
        try:
            if self._previous:
                reg("add", KEY, "/v", VALUE, "/t", "REG_BINARY", "/d", self._previous, "/f")
            else:
                reg("delete", KEY, "/v", VALUE, "/f", check=False)
        finally:
            self._stop()
        return False

    def _stop(self):
        if self._process and self._process.poll() is None:
            self._process.terminate()
            self._process.wait(timeout=10)

    def requests(self):
        return self.log.read_text().splitlines() if self.log.exists() else []
