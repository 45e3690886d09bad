#!/usr/bin/env python3
"""Quitting while installation workers run, through the real program (see install_e2e.py for the setup).

  quit_e2e.py --config ... --core-content DIR --commondir DIR --redistributable SIGNED.exe CASE

Each case starts DoInstall or DoUninstall, waits for the first "OnProgress", then quits the way a user or
the movie would (FSCommand "quit", Alt+F4, the system menu's Close) while the child program still runs; or
quits right after "OnComplete" while 20,000 output lines are still being relayed. The program must wait for
its workers, keep every object they reach alive, and end by itself with exit code 0 and no fault.
"""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE))
import e2e  # noqa: E402
import install_e2e  # noqa: E402
from install_e2e import invoke, obj, s  # noqa: E402

INSTALLER_SCRIPT = "out Preparing installation\nsleep 4000\nout Installing 100%\n"
UNINSTALLER_SCRIPT = "out Removing\nsleep 4000\nout Removed\n"
QUIT_STEPS = {"fscommand": ("fscommand quit", "Got a Quit Command"),
              "altf4": ("altf4", "Alt+F4 used ... application exiting"),
              "close": ("close", "Alt+F4 used ... application exiting")}
FAULTS = ("Unhandled", "page fault", "exception c0000005", "Access violation")


def cases():
    table = {}
    for how in QUIT_STEPS:
        table[f"install_{how}"] = ("install", how)
        table[f"uninstall_{how}"] = ("uninstall", how)
    table["flood"] = ("flood", "fscommand")
    return table


def run_case(h, st, name):
    what, how = cases()[name]
    step, logged = QUIT_STEPS[how]
    st.dotnet(True)
    if what == "uninstall":
        st.script("out unused\n")
        script = st.work / "uninstaller.script"
        script.write_text(UNINSTALLER_SCRIPT)
        extra = {"VELVIN_UNINSTALLER_SCRIPT": e2e.win_path(script)}
        movie = ["call " + invoke("install.DoUninstall", s("viewer"), "<null/>"), "wait OnProgress 60000", step]
    elif what == "install":
        st.script(INSTALLER_SCRIPT)
        extra = {}
        movie = ["call " + invoke("install.DoInstall", s("viewer"), obj()), "wait OnProgress 60000", step]
    else:
        st.script("lines 20000 Line\n")
        extra = {}
        movie = ["call " + invoke("install.DoInstall", s("viewer"), obj()), "wait OnComplete 120000", step]
    # A fault must end the process with its code instead of waiting in the crash dialog.
    extra["WINEDLLOVERRIDES"] = "winedbg.exe=d"
    text = "\n".join(["transcript %VELVIN_TRANSCRIPT%", *movie, "pause 20000", "note still playing"]) + "\n"
    before = st.temp_entries()
    run = h.run(f"quit_{name}", text, timeout=240, extra_env=extra)
    c = e2e.Checks()
    # The worker ran to its end, and cleaned up after itself, although nobody was watching any more.
    st.check_temp(c, before)
    c.that(step.split()[0] in " ".join(run.transcript), f"the movie quit with {step!r}")
    c.that("note still playing" not in run.transcript, "the movie window went away at the quit")
    c.that(logged in run.log, f"log line {logged!r}")
    closed, ended = run.first("flash-window-closed"), run.first("exit")
    c.that(closed is not None and ended is not None, "the movie window closed and the program ended")
    if closed is not None and ended is not None:
        limit = 90000 if what == "flood" else 30000
        c.that(ended - closed < limit, f"the program ended {ended - closed} ms after the window closed (< {limit})")
    # The worker ran to its end behind the closed window: its completion was still logged.
    c.that("Got an OnComplete" in run.log, "the worker ran to its end")
    wine_log = (run.work / "wine.log").read_text(errors="replace")
    c.equal([f for f in FAULTS if f in wine_log], [], "faults in Wine's log")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def main():
    return install_e2e.run_script(__doc__, cases(), run_case)


if __name__ == "__main__":
    sys.exit(main())
