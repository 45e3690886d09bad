#!/usr/bin/env python3
"""Core package downloads over a network that fails, through the real program, from nginx
(see install_e2e.py for the setup and tests/fixtures/nginx for the server and its relay).

  resume_e2e.py --config ... --core-content DIR --commondir DIR --redistributable SIGNED.exe CASE

CASE is one of:
  cut      installer.zip's first connection is reset mid-body: the package installs, and nginx's access log
           shows the 206 of the resumed request with the ETag of the first answer.
  changed  installer.zip changes on the server between the cut and the resumed request: nginx answers the
           "If-Range" with the whole new file, and the new package is what is installed, byte for byte.
  missing  installer.zip is not on the server: it is asked for exactly once.
  refused  nothing listens at the content address: five attempts, then "OnError" says so, and the log has
           the whole cause chain ("Caused by: ...12029...").
"""
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE))
import e2e  # noqa: E402
import install_e2e  # noqa: E402
from install_e2e import invoke, obj, s, texts  # noqa: E402

REPO = HERE.parents[2]
PACKAGE = "/apps/core/4.2/common/installer.zip"
SCRIPT = "out Preparing installation\nout Installing 100%\n"


class Nginx:
    """A private nginx with its relay, serving a copy of the setup's content."""

    def __init__(self, st, build):
        self.dir = st.work / "nginx"
        self.build = build
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.copytree(st.work / "www", self.dir / "root")
        self._script("start")
        self.origin = f"http://127.0.0.1:{(self.dir / 'cut-port').read_text().strip()}"
        os.environ["VELVIN_CONTENT_SERVER"] = self.origin
        os.environ["VELVIN_DOTNET_SERVER"] = self.origin

    def _script(self, action):
        subprocess.run(["bash", str(REPO / "tests/fixtures/nginx/nginx.sh"), action, str(self.build), str(self.dir)],
                       check=True)

    def cut(self, rule):
        with open(self.dir / "cut-rules", "a") as f:
            f.write(rule + "\n")

    def served(self, path):
        """(status, range, if-range) of every request for `path`."""
        out = []
        for line in (self.dir / "access.log").read_text().splitlines():
            parts = line.split(" ")
            if len(parts) >= 6 and parts[0] == "GET" and parts[1] == path:
                rest = line.split('"')
                out.append((parts[3], rest[1], rest[3]))
        return out

    def close(self):
        self._script("stop")


def install_movie(wait):
    return "\n".join(["transcript %VELVIN_TRANSCRIPT%", "call " + invoke("install.DoInstall", s("viewer"), obj()),
                      f"wait {wait} 90000", "pause 500", "fscommand quit"]) + "\n"


def kept(st, name):
    """A file of the unpacking folder as the stand-in Installer.exe saw it (the run folder goes afterwards)."""
    return st.work / "kept" / name


def keep_script(st, *names):
    (st.work / "kept").mkdir(exist_ok=True)
    for name in names:
        kept(st, name).unlink(missing_ok=True)
    st.script(SCRIPT + "".join(f"keep {name} {e2e.win_path(kept(st, name))}\n" for name in names))


def case_cut(h, st, ng):
    keep_script(st, "installer.zip")
    ng.cut(f"{PACKAGE} 30000")
    run = h.run("resume_cut", install_movie("OnComplete"), timeout=180)
    c = e2e.Checks()
    c.equal(texts(run, "OnComplete"), ["Installed"], "the installation completes")
    c.equal(texts(run, "OnError"), [], "no OnError")
    served = ng.served(PACKAGE)
    c.equal([x[0] for x in served], ["200", "206"], f"nginx answered the whole, then the rest: {served}")
    c.that(len(served) == 2 and served[1][1].startswith("bytes=") and served[1][2].startswith("\\x22"),
           f"the resumed request asked for a range with the ETag: {served}")
    c.that(any(l.startswith("Resuming " + ng.origin + PACKAGE + " at byte ") for l in run.log), "the resumption is logged")
    c.that(any(l.startswith("Download attempt 1 of 5 for " + ng.origin + PACKAGE + " failed: ") for l in run.log),
           "the failed attempt is logged")
    c.that(kept(st, "installer.zip").read_bytes() == (ng.dir / "root" / PACKAGE[1:]).read_bytes(),
           "the installed package is the served one, byte for byte")
    c.that(st.records["installer"].exists(), "Installer.exe ran")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_changed(h, st, ng):
    served_file = ng.dir / "root" / PACKAGE[1:]
    newer = ng.dir / "installer-newer.zip"
    with zipfile.ZipFile(served_file) as old, zipfile.ZipFile(newer, "w", zipfile.ZIP_DEFLATED) as new:
        for info in old.infolist():
            new.writestr(info, old.read(info.filename))
        new.writestr("changed.txt", "the second version\n")
    keep_script(st, "installer.zip", "changed.txt")
    ng.cut(f"{PACKAGE} 30000 REPLACE {newer} {served_file}")
    run = h.run("resume_changed", install_movie("OnComplete"), timeout=180)
    c = e2e.Checks()
    c.equal(texts(run, "OnComplete"), ["Installed"], "the installation completes")
    served = ng.served(PACKAGE)
    c.equal([x[0] for x in served], ["200", "200"],
            f"the range was refused for the changed file and the whole new one sent: {served}")
    c.that(kept(st, "installer.zip").read_bytes() == newer.read_bytes(),
           "the installed package is the new one, byte for byte (no mix of the two)")
    changed = kept(st, "changed.txt")
    c.equal(changed.read_text() if changed.exists() else None, "the second version\n",
            "the new package's extra file was unpacked")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_missing(h, st, ng):
    (ng.dir / "root" / PACKAGE[1:]).unlink()
    run = h.run("resume_missing", install_movie("OnError"), timeout=180)
    c = e2e.Checks()
    c.equal(len(texts(run, "OnError")), 1, "one OnError")
    c.equal(ng.served(PACKAGE), [("404", "-", "-")], "the missing package was asked for exactly once")
    c.that(not any(l.startswith("Download attempt") for l in run.log), "no second attempt")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_refused(h, st, ng):
    ng.close()  # nothing listens at the content address any more
    url = ng.origin + "/apps/core/4.2/common/dependencies.zip"
    run = h.run("resume_refused", install_movie("OnError"), timeout=180)
    c = e2e.Checks()
    message = f"Getting an input stream for {url} failed after 5 attempts"
    c.equal(texts(run, "OnError"), [message], "OnError says how many attempts were made")
    c.that("Installation failed: " + message in run.log, "the failure is logged")
    c.that(any(l.startswith("Caused by: WinHttpSendRequest failed with error 12029") for l in run.log),
           f"with its cause: {[l for l in run.log if l.startswith('Caused by')]}")
    c.equal(sum(l.startswith(f"Download attempt {n} of 5 for {url} failed: ") for n in range(1, 6) for l in run.log), 5,
            "every attempt is logged")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


CASES = {"cut": case_cut, "changed": case_changed, "missing": case_missing, "refused": case_refused}


def run_case(h, st, case):
    st.dotnet(True)
    st.script(SCRIPT)
    # The waits between attempts, 10 ms instead of a second.
    os.environ["VELVIN_DOWNLOAD_FIRST_WAIT_MS"] = "10"
    ng = Nginx(st, Path(h.config["work"]).resolve().parents[2])
    try:
        return CASES[case](h, st, ng)
    finally:
        ng.close()


if __name__ == "__main__":
    sys.exit(install_e2e.run_script(__doc__, CASES, run_case))
