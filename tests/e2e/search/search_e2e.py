#!/usr/bin/env python3
"""End-to-end run of the search features through the real program (see ../e2e.py for the harness).

  search_e2e.py --config BUILD/tests/e2e/e2e-config.json --search-server BUILD/.../searchserver.exe

Before the run it writes the installed application's configuration files into the Wine prefix's common
application-data folder (the earlier folder is set aside and put back afterwards), removes the
default-search flag, registers the stand-in search object and keeps one object of it alive for the run
(the program creates and releases one per call; a held object keeps those calls from meeting a server
that is shutting down, which Wine does not route around). It plays search.movie, compares the
transcript with search.expected, and checks what the run left: the cohort recorded in
desktopconfig.cfg, the flag as a REG_DWORD, and the log lines of the search functions.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import e2e  # noqa: E402

BASE = r"C:\ProgramData\zev"
FILES = {
    r"config\desktopconfig.cfg":
        "desktopid = {DESKTOP}\n"
        "[appregistry]\n[[viewer]]\ninstalled = 20230105\n[[player]]\ninstalled = 20240301\n"
        "[search]\ninitialprovider = MSN\n[[MSN]]\n[[[searchcohort]]]\ntoolbar = 7\n",
    r"viewer\config\appdata.cfg":
        "[search]\ndefault = MSN\n[[MSN]]\n"
        "url = http://msn.test/results?q=%(q)s&form=%(from)s&sc=%(sc)s&sbs=%(sbs)s&f=%(f)s\n",
    r"player\config\appdata.cfg":
        "[search]\ndefault = Local\n[[Local]]\nurl = http://local.test/?q=%(q)s&app=%(app)s&lcid=%(lcid)s&csp=%(csp)s\n",
    r"player\config\appuserconfig.cfg": "lcid = fr-fr\n",
}
RECORDED = (
    "desktopid = {DESKTOP}\n"
    "[appregistry]\n[[viewer]]\ninstalled = 20230105\n[[player]]\ninstalled = 20240301\n"
    "[search]\ninitialprovider = MSN\n[[MSN]]\n[[[searchcohort]]]\ntoolbar = 7\nie = 1\n")
FLAG_KEY = r"HKCU\Software\ZEV"


def wine(*args, check=True):
    return subprocess.run([e2e.wine(), *args], capture_output=True,
                          text=True, check=check)


def flag_value():
    """The DefaultSearch value as reg.exe shows it (32-bit view, as the program reads it), or None."""
    out = wine("reg", "query", FLAG_KEY, "/v", "DefaultSearch", "/reg:32", check=False)
    for line in out.stdout.splitlines():
        parts = line.split()
        if parts[:1] == ["DefaultSearch"]:
            return parts[1], parts[2]
    return None


def hold(server):
    """Starts the fixture's holding client and waits until it holds an object."""
    ready = Path(os.environ.get("TMPDIR", "/tmp")) / f"velvin-searchserver-{os.getpid()}.ready"
    ready.unlink(missing_ok=True)
    holder = subprocess.Popen([e2e.wine(), server, "/hold", e2e.win_path(ready)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while not ready.exists():
        if holder.poll() is not None or time.time() > deadline:
            holder.kill()
            raise RuntimeError(f"the search object could not be held (exit {holder.poll()})")
        time.sleep(0.1)
    return holder, ready


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", required=True)
    parser.add_argument("--search-server", required=True)
    args = parser.parse_args()

    h = e2e.Harness(args.config)
    base = e2e.prefix_path(BASE)
    aside = base.with_name("zev.search-e2e-aside")
    server = e2e.win_path(args.search_server)
    try:
        shutil.rmtree(aside, ignore_errors=True)
        if base.exists():
            base.rename(aside)
        for relative, text in FILES.items():
            path = base / relative.replace("\\", "/")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        wine("reg", "delete", FLAG_KEY, "/f", "/reg:32", check=False)
        wine(server, "/regserver")
        holder, ready = hold(server)

        movie = HERE / "search.movie"
        try:
            run = h.run("search", movie.read_text())
        finally:
            wine(server, "/release", check=False)
            holder.wait(timeout=60)
            ready.unlink(missing_ok=True)
        c = e2e.Checks()
        e2e.check_transcript(c, run.transcript, (HERE / "search.expected").read_text().splitlines())
        c.equal(run.exit_code(), 0, "exit code")
        c.equal((base / "config" / "desktopconfig.cfg").read_text(), RECORDED,
                "desktopconfig.cfg records the cohort of ie and keeps everything else")
        c.equal(flag_value(), ("REG_DWORD", "0x0"), "DefaultSearch after the switches")
        c.equal(run.log.count("GenSearchUrl"), 8, "one log line per GenSearchUrl call")
        c.that("cats and dogs" in run.log, "the searched text is logged")
        c.that("3.14" not in run.log, "a direct address is not logged as a search")
        c.equal([l for l in run.log if l.startswith("HRESULT for GetSearchTextForApp: ")],
                ["HRESULT for GetSearchTextForApp: 0", "HRESULT for GetSearchTextForApp: -2147467259"],
                "the text call's HRESULT lines")
        c.equal(run.log.count("GetSearchBrandForApp"), 1, "the brand call is logged")
        return c.done(run)
    finally:
        wine(server, "/unregserver", check=False)
        wine("reg", "delete", FLAG_KEY, "/f", "/reg:32", check=False)
        shutil.rmtree(base, ignore_errors=True)
        if aside.exists():
            aside.rename(base)
        h.close()


if __name__ == "__main__":
    sys.exit(main())
