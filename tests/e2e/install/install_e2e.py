#!/usr/bin/env python3
"""End-to-end runs of the installation functions through the real program (see ../e2e.py for the harness).

  install_e2e.py --config BUILD/tests/e2e/e2e-config.json --core-content DIR --commondir DIR \
                 --redistributable SIGNED.exe CASE

CASE is one of:
  install  DoInstall with options, DoMetaInstall (Close grayed until "OnComplete" "Installed"), DoUninstall with
           and without options, then the short requests: ListApps, GetVersion, IsDotNetInstalled and the four
           config functions against sample .cfg files, GetInstallConfigUrl.
  failure  an installer writing to standard error ("OnError" with the trimmed text, Close stays grayed after a
           meta-install), and a worker ended by a bad argument ("OnError" with the error's message).
  ordered  20,000 output lines: each reaches the movie once and in order, all before "OnComplete" (or
           "OnError" when the installer also writes to standard error).
  dotnet   no .NET Framework 2.0: the signed stand-in redistributable is downloaded and run with its two
           arguments, its progress texts reach the movie, then the installation goes on.
  unpack   a core package with a member that cannot be unpacked: "OnError" names the member, the package and
           the reason; the installer program is not run and the second package is not fetched.
  unsigned dependencies.zip carries an unsigned DLL beside the signed Installer.exe: "OnError" names it, the
           installer never runs, no "OnComplete".
Every case also checks that the program's temporary folder holds nothing new afterwards but the unpacking
folder ZEV (each download is removed once used or failed).

A second loopback server (beside the harness's movie server) serves the core packages and the stand-in
redistributable; the program finds it through VELVIN_CONTENT_SERVER and VELVIN_DOTNET_SERVER. The installed
application's configuration files are written into the prefix (the earlier folder is set aside and put back).
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import e2e  # noqa: E402

REPO = HERE.parents[2]
BASE = r"C:\ProgramData\zev"
REDISTRIBUTABLE = "download/5/6/7/567758A3-759E-473E-BF8F-52154438565A/dotnetfx.exe"
DOTNET_KEY = r"HKLM\SOFTWARE\Microsoft\NET Framework Setup\NDP\v2.0.50727"
NS = "vantor.zucore."


def invoke(name, *values):
    return f'<invoke name="{NS}{name}" returntype="xml"><arguments>{"".join(values)}</arguments></invoke>'


def s(text):
    return f"<string>{text}</string>"


def obj(**props):
    return "<object>" + "".join(f'<property id="{k}">{v}</property>' for k, v in props.items()) + "</object>"


def arr(*values):
    return "<array>" + "".join(f'<property id="{i}">{v}</property>' for i, v in enumerate(values)) + "</array>"


def wine(*args, check=True):
    return subprocess.run([e2e.wine(), *args], capture_output=True,
                          text=True, check=check)


def callbacks(run):
    """(function, text) of every call into the movie, in arrival order (texts may hold line breaks)."""
    # The raw file: a text with CR LF inside stays as it was sent.
    path = run.work / "transcript.txt"
    text = path.read_bytes().decode("utf-8", "replace") if path.exists() else ""
    out = []
    for m in re.finditer(r'callback <invoke name="(\w+)" returntype="xml">(?:<arguments>(?:<string>(.*?)</string>|'
                         r'<string/>)</arguments>)?', text, re.S):
        out.append((m.group(1), html.unescape(m.group(2) or "")))
    return out


def texts(run, function):
    return [t for f, t in callbacks(run) if f == function]


def reply_after(run, request):
    """The reply line that follows a call in the transcript."""
    lines = run.transcript
    for i, line in enumerate(lines):
        if line == "call " + request:
            for later in lines[i + 1:]:
                if later == "reply" or later.startswith("reply "):
                    return later[len("reply "):] if later != "reply" else ""
    return None


def record_args(path):
    """The arguments a stand-in recorded (the program first), without the raw line and the folder."""
    if not path.exists():
        return None
    lines = path.read_text(encoding="utf-8").splitlines()
    return [l for l in lines[1:] if not l.startswith("cwd: ")]


class Setup:
    def __init__(self, args, h):
        self.args = args
        self.h = h
        self.work = Path(h.config["work"]) / f"install_{args.case}_extra"
        shutil.rmtree(self.work, ignore_errors=True)
        www = self.work / "www"
        shutil.copytree(args.core_content, www)
        target = www / REDISTRIBUTABLE
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(args.redistributable, target)
        port_file = self.work / "port"
        self.server = subprocess.Popen([sys.executable, str(REPO / "scripts" / "content_server.py"), "--root", str(www),
                                        "--port-file", str(port_file), "--log", str(self.work / "server.log")])
        for _ in range(150):
            if port_file.exists() and port_file.read_text().strip():
                break
            time.sleep(0.1)
        self.origin = f"http://127.0.0.1:{port_file.read_text().strip()}"
        self.records = {role: self.work / f"{role}.record" for role in ("installer", "uninstaller", "dotnet")}
        os.environ["VELVIN_CONTENT_SERVER"] = self.origin
        os.environ["VELVIN_DOTNET_SERVER"] = self.origin
        os.environ["VELVIN_INSTALLER_RECORD"] = e2e.win_path(self.records["installer"])
        os.environ["VELVIN_UNINSTALLER_RECORD"] = e2e.win_path(self.records["uninstaller"])
        os.environ["VELVIN_RECORD_ARGS"] = e2e.win_path(self.records["dotnet"])
        self.base = e2e.prefix_path(BASE)
        self.aside = self.base.with_name("zev.install-e2e-aside")
        shutil.rmtree(self.aside, ignore_errors=True)
        if self.base.exists():
            self.base.rename(self.aside)
        # The shared uninstaller runs only from a folder that users cannot change, up to its drive's root: a
        # copy on the prefix's C: drive, not the build folder, whose Unix parents (such as /tmp) may be open.
        self.commondir = self.staged_commondir(Path(args.commondir))
        files = {
            "config/desktopdata.cfg": "coredir = C:/core\nedition = home\n[paths]\nbin = C:/core/bin\n",
            "config/desktopconfig.cfg": f"commondir = {self.commondir}\n[appregistry]\n[[viewer]]\nexe = viewer.exe\n"
                                        "[[[skins]]]\n[[toolbar]]\n",
            "viewer/config/appdata.cfg": "[autoupdate]\nlatestversion = 4.2.1\n[ads]\nslot = top\n",
            "viewer/config/appconfig.cfg": "version = 4.2.0\nlang = en\n",
        }
        for relative, text in files.items():
            path = self.base / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)

    @staticmethod
    def staged_commondir(source, name="commondir"):
        """A copy of `source` in C:\\velvin-e2e\\NAME; its Windows path."""
        win = "C:\\velvin-e2e\\" + name
        target = e2e.prefix_path(win)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(source, target)
        return win

    def temp_entries(self):
        folder = e2e.temp_folder()
        return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

    def check_temp(self, c, before):
        """Nothing new in %TEMP% after the run but the session's log file, which stays on purpose (the
        packages are unpacked in a run folder under C:\\ProgramData\\zev\\temp, which goes with the run)."""
        after = self.temp_entries()
        new = sorted(n for n in set(after) - set(before) if not e2e.LOG_FILE_NAME.fullmatch(n))
        c.equal(new, [], f"no temporary download is left in %TEMP% ({len(before)} entries before, {len(after)} after)")

    def script(self, text):
        path = self.work / "installer.script"
        path.write_text(text)
        os.environ["VELVIN_INSTALLER_SCRIPT"] = e2e.win_path(path)

    def dotnet(self, installed):
        if installed:
            wine("reg", "add", DOTNET_KEY, "/v", "Install", "/t", "REG_DWORD", "/d", "1", "/f", "/reg:32")
        else:
            wine("reg", "delete", DOTNET_KEY, "/f", "/reg:32", check=False)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        wine("reg", "delete", DOTNET_KEY, "/f", "/reg:32", check=False)
        shutil.rmtree(self.base, ignore_errors=True)
        if self.aside.exists():
            self.aside.rename(self.base)


SCRIPT = "out Preparing installation\nechoargs\nout Installing 50%\nsleep 1500\noutcrlf Installing 100%\n"


def case_install(h, st):
    st.dotnet(True)
    st.script(SCRIPT)
    install = invoke("install.DoInstall", s("viewer"), obj(lang=s("en"), required=arr(s("a"), s("b"))))
    meta = invoke("install.DoMetaInstall", obj(viewer=obj(), toolbar=obj(lang=s("en"))))
    uninstall = invoke("install.DoUninstall", s("viewer"), obj(silent=s("yes")))
    uninstall_plain = invoke("install.DoUninstall", s("viewer"), "<null/>")
    queries = {
        invoke("install.GetVersion", s("viewer")): s("4.2.1"),
        invoke("install.IsDotNetInstalled", s("2.0")): "<true/>",
        invoke("install.IsDotNetInstalled", "<number>2</number>"): "<null/>",
        invoke("config.GetDesktopData", s("paths"), s("bin")): s("C:/core/bin"),
        invoke("config.GetDesktopConfig", s("appregistry"), s("viewer")):
            obj(exe=s("viewer.exe"), skins="<object/>"),
        invoke("config.GetAppData", s("viewer")):
            obj(autoupdate=obj(latestversion=s("4.2.1")), ads=obj(slot=s("top"))),
        invoke("config.GetAppConfig", s("viewer"), s("lang")): s("en"),
        invoke("install.GetInstallConfigUrl"): s(st.origin + "/apps/installer/rizazudud/install_rizazudud.xml"),
    }
    list_apps = invoke("install.ListApps")
    movie = ["transcript %VELVIN_TRANSCRIPT%",
             "call " + install, "wait OnComplete 60000",
             "call " + meta, "closeitem", "altf4", "wait OnComplete 60000", "pause 500", "closeitem",
             "call " + uninstall, "wait OnComplete 60000",
             "call " + uninstall_plain, "wait OnComplete 60000",
             "call " + list_apps]
    movie += ["call " + q for q in queries]
    movie += ["pause 500", "fscommand quit"]
    before = st.temp_entries()
    run = h.run("install_install", "\n".join(movie) + "\n", timeout=180)
    c = e2e.Checks()
    st.check_temp(c, before)
    c.equal(reply_after(run, install), "", "DoInstall answers an empty reply at once")
    c.equal(reply_after(run, meta), "", "DoMetaInstall answers an empty reply")
    c.equal(texts(run, "OnComplete"), ["Installed", "Installed", "Uninstalled", "Uninstalled"], "OnComplete texts")
    c.equal(texts(run, "OnError"), [], "no OnError")
    progress = texts(run, "OnProgress")
    c.equal(progress, ["Preparing installation", "install viewer -lang en a b", "Installing 50%", "Installing 100%", "",
                       "Preparing installation", "install toolbar -lang en : viewer", "Installing 50%",
                       "Installing 100%", "",
                       "Removing", "uninstall viewer -silent yes", "Removed", "",
                       "Removing", "uninstall viewer", "Removed", ""], "OnProgress lines, in order")
    waited = [l for l in run.transcript if l.startswith(("waited", "timeout", "closeitem"))]
    c.equal(waited, ["waited OnComplete", "closeitem grayed", "waited OnComplete", "closeitem enabled",
                     "waited OnComplete", "waited OnComplete"],
            "Close grayed during the meta-install and enabled after its OnComplete Installed")
    c.that("Alt+F4 used during install ... ignoring" in run.log, "Alt+F4 during the meta-install is refused")
    for request, reply in queries.items():
        c.equal(reply_after(run, request), reply, request)
    apps = reply_after(run, list_apps) or ""
    c.that(apps.startswith('<array><property id="0"><object>') and s("viewer") in apps and s("toolbar") in apps,
           f"ListApps lists viewer and toolbar: {apps}")
    c.equal(record_args(st.records["uninstaller"]),
            [st.commondir + "\\installer.exe", "uninstall", "viewer"], "the last uninstaller command")
    c.equal(record_args(st.records["installer"])[1:], ["install", "toolbar", "-lang", "en", ":", "viewer"],
            "the last installer command")
    for line in ["Got an OnComplete", "About to do Callback", "Callback Complete", "About to parse options",
                 "Got Option: silent = yes"]:
        c.that(line in run.log, f"log line {line!r}")
    c.that(any(l.endswith("Installer.exe install viewer -lang en a b") for l in run.log), "the command text is logged")
    c.that(not st.records["dotnet"].exists(), "the redistributable is not run when the framework is there")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_failure(h, st):
    st.dotnet(True)
    st.script("out Starting\nerrcrlf \nerrcrlf Disk full\nerr Giving up\nerrcrlf  \nexit 0\n")
    meta = invoke("install.DoMetaInstall", obj(viewer=obj()))
    bad = invoke("install.DoInstall", s("viewer"))
    movie = ["transcript %VELVIN_TRANSCRIPT%",
             "call " + meta, "wait OnError 60000", "pause 500", "closeitem",
             "call " + bad, "wait OnError 30000",
             "fscommand quit"]
    before = st.temp_entries()
    run = h.run("install_failure", "\n".join(movie) + "\n", timeout=120)
    c = e2e.Checks()
    st.check_temp(c, before)
    c.equal(texts(run, "OnError"), ["Disk full\r\nGiving up", "Missing argument 2"],
            "OnError: the trimmed standard-error text, then the worker's own error")
    c.equal(texts(run, "OnComplete"), [], "no OnComplete")
    c.that("closeitem grayed" in run.transcript, "Close stays grayed after a failed meta-install")
    c.that("Installation failed: Missing argument 2" in run.log, "the worker's error is logged")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_ordered(h, st):
    """20,000 output lines as fast as the installer writes them: every one reaches the movie once, in order,
    and all of them before the outcome, for a success and for a failure."""
    st.dotnet(True)
    c = e2e.Checks()
    for outcome, script in (("OnComplete", "bufferedlines 20000 line\n"),
                            ("OnError", "bufferedlines 20000 line\nerr It failed\n")):
        st.script(script)
        movie = ["transcript %VELVIN_TRANSCRIPT%", "call " + invoke("install.DoInstall", s("viewer"), obj()),
                 f"wait {outcome} 180000", "pause 500", "fscommand quit"]
        run = h.run("install_ordered_" + outcome, "\n".join(movie) + "\n", timeout=300)
        calls = [(f, t) for f, t in callbacks(run) if f in ("OnProgress", "OnComplete", "OnError")]
        lines = [t for f, t in calls if f == "OnProgress" and t.startswith("line ")]
        c.equal(len(lines), 20000, f"{outcome}: every line once")
        c.that(lines == [f"line {i}" for i in range(1, 20001)], f"{outcome}: the lines in order")
        c.equal([f for f, _ in calls][-1:], [outcome], f"{outcome}: the outcome comes last")
        c.equal(sum(f == outcome for f, _ in calls), 1, f"{outcome}: one outcome")
        c.equal(run.exit_code(), 0, f"{outcome}: exit code")
    return c.done(run)


def case_dotnet(h, st):
    st.dotnet(False)
    st.script(SCRIPT)
    install = invoke("install.DoInstall", s("viewer"), obj())
    movie = ["transcript %VELVIN_TRANSCRIPT%",
             "call " + invoke("install.IsDotNetInstalled", s("2.0")),
             "call " + install, "wait OnComplete 120000", "pause 500", "fscommand quit"]
    before = st.temp_entries()
    run = h.run("install_dotnet", "\n".join(movie) + "\n", timeout=180)
    c = e2e.Checks()
    st.check_temp(c, before)
    c.equal(reply_after(run, invoke("install.IsDotNetInstalled", s("2.0"))), "<false/>", "not installed at first")
    record = st.records["dotnet"]
    # The stand-in redistributable records its arguments one per line, the program first.
    args = record.read_text(encoding="utf-8").splitlines()[1:] if record.exists() else None
    c.equal(args, ["/q:a", "/c:install /l /q"], "the redistributable's two arguments, in order")
    progress = texts(run, "OnProgress")
    executing = "Executing .NET Installer. Please wait..."
    c.that(executing in progress, "the start of the redistributable is reported")
    if executing in progress:
        downloads = progress[:progress.index(executing)]
        c.that(downloads and all(re.fullmatch(r"Downloading \.NET Framework: \d+% complete", t) for t in downloads),
               f"download percentages before it: {downloads}")
        c.equal(downloads[-1:], ["Downloading .NET Framework: 100% complete"], "the last percentage")
        c.equal(progress[progress.index(executing) + 1:],
                ["Preparing installation", "install viewer", "Installing 50%", "Installing 100%", ""],
                "then the installer's own lines")
    c.equal(texts(run, "OnComplete"), ["Installed"], "OnComplete")
    c.that(f"GET /{REDISTRIBUTABLE} 200" in (st.work / "server.log").read_text(), "the redistributable was downloaded")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_unpack(h, st):
    st.dotnet(True)
    st.script(SCRIPT)
    hostile = Path(st.args.core_content).parent / "variants" / "hostile.zip"
    shutil.copy(hostile, st.work / "www" / "apps" / "core" / "4.2" / "common" / "dependencies.zip")
    install = invoke("install.DoInstall", s("viewer"), obj())
    movie = ["transcript %VELVIN_TRANSCRIPT%", "call " + install, "wait OnError 60000", "pause 500", "fscommand quit"]
    before = st.temp_entries()
    run = h.run("install_unpack", "\n".join(movie) + "\n", timeout=120)
    c = e2e.Checks()
    st.check_temp(c, before)
    message = ("Cannot unpack ../outside.txt from dependencies.zip: "
               "Unsafe member name ../outside.txt: a segment leads upwards")
    c.equal(texts(run, "OnError"), [message], "OnError names the member, the package and the reason")
    c.equal(texts(run, "OnComplete"), [], "no OnComplete")
    c.that("Installation failed: " + message in run.log, "the failure is logged")
    c.that(not st.records["installer"].exists(), "the installer program is not run")
    c.that("installer.zip" not in (st.work / "server.log").read_text(), "the second package is not fetched")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_unsigned(h, st):
    st.dotnet(True)
    st.script(SCRIPT)
    variants = Path(st.args.core_content).parent / "variants"
    shutil.copy(variants / "dependencies-unsigned-dll.zip", st.work / "www" / "apps/core/4.2/common/dependencies.zip")
    install = invoke("install.DoInstall", s("viewer"), obj())
    movie = ["transcript %VELVIN_TRANSCRIPT%", "call " + install, "wait OnError 60000", "pause 1000",
             "fscommand quit"]
    before = st.temp_entries()
    runs = e2e.prefix_path(r"C:\ProgramData\zev\temp")
    run = h.run("install_unsigned", "\n".join(movie) + "\n", timeout=120)
    c = e2e.Checks()
    c.equal(sorted(p.name for p in runs.glob("ZEV-*")) if runs.exists() else [], [],
            "the refused package's run folder is gone")
    errors = texts(run, "OnError")
    c.equal(len(errors), 1, f"one OnError: {errors}")
    c.that(bool(errors) and "\\ZEV\\bin\\zevhelper.dll" in errors[0] and "is not valid" in errors[0],
           f"OnError names the unsigned DLL: {errors}")
    c.equal(texts(run, "OnComplete"), [], "no OnComplete")
    c.equal(texts(run, "OnProgress"), [], "no OnProgress: nothing ran")
    c.that(not st.records["installer"].exists(), "Installer.exe never ran")
    st.check_temp(c, before)
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_uninstaller_of_another_publisher(h, st):
    """The shared uninstaller is signed, by a certificate of the same trusted root, but not the maker's: it
    never runs, and OnError names it and its signer."""
    build = Path(st.args.config).resolve().parents[2]
    shared = st.work / "shared"
    shared.mkdir(parents=True, exist_ok=True)
    shutil.copy(build / "signed" / "velvin_core_uninstaller.impostor.exe", shared / "installer.exe")
    staged = st.staged_commondir(shared, "shared")
    config = st.base / "config" / "desktopconfig.cfg"
    config.write_text(config.read_text().replace(f"commondir = {st.commondir}", f"commondir = {staged}"))
    uninstall = invoke("install.DoUninstall", s("viewer"), "<null/>")
    movie = ["transcript %VELVIN_TRANSCRIPT%", "call " + uninstall, "wait OnError 60000", "pause 500", "fscommand quit"]
    run = h.run("install_uninstaller_of_another_publisher", "\n".join(movie) + "\n", timeout=120)
    c = e2e.Checks()
    errors = texts(run, "OnError")
    c.equal(len(errors), 1, f"one OnError: {errors}")
    c.that(bool(errors) and "\\shared\\installer.exe is not the publisher of the maker's programs (signed by "
           "\"Velvin Impostor Signer\"" in errors[0], f"OnError names the refused uninstaller and its signer: {errors}")
    c.equal(texts(run, "OnComplete"), [], "no OnComplete")
    c.that(not st.records["uninstaller"].exists(), "the uninstaller never ran")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


CASES = {"install": case_install, "failure": case_failure, "ordered": case_ordered, "dotnet": case_dotnet, "unpack": case_unpack,
         "unsigned": case_unsigned, "uninstaller_of_another_publisher": case_uninstaller_of_another_publisher}


def run_script(doc, cases, run_case):
    """The command line shared by the installation e2e scripts: parse, set up, run one case, clean up."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", required=True)
    parser.add_argument("--core-content", required=True)
    parser.add_argument("--commondir", required=True)
    parser.add_argument("--redistributable", required=True)
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    h = e2e.Harness(args.config)
    st = Setup(args, h)
    try:
        return run_case(h, st, args.case)
    finally:
        st.close()
        h.close()


def main():
    return run_script(__doc__, CASES, lambda h, st, case: CASES[case](h, st))


if __name__ == "__main__":
    sys.exit(main())
