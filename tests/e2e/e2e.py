#!/usr/bin/env python3
"""End-to-end runs of the real installer under wine64 (with an X display) against the loopback content
server, with a movie script played by the stand-in Flash control (tests/fixtures/standincontrol).

  e2e.py --config BUILD/tests/e2e/e2e-config.json case NAME         one of the bootstrap's cases (CASES)
  e2e.py --config ... movie tests/e2e/movies/NAME.movie             a movie test: transcript vs NAME.expected
  e2e.py --config ... run MOVIE [--flash missing] [--no-server]     just run and show what happened
        [--screenshots DIR] [--dpi N]                                 also take pictures; run at N DPI

A run serves MOVIE as the built-in movie URL and the signed stand-in control installer at the control
installer's path, prepares the Wine prefix (control present or missing: the watcher registers or
unregisters the stand-in control; no movie or trust file left over), starts the watcher (which starts the program and reports windows, status texts, error boxes and
the exit code), and collects: the watcher's report, the movie's transcript, the debug log (Wine's
debugstr channel) and the status texts as Windows saw them set (Wine's win channel).

Movie tests: NAME.expected lists the transcript lines the movie must produce, in order. A line
"re:<regex>" matches a whole transcript line by regular expression. Directives: "#! exit N" (the
expected exit code, default 0), "#! flash missing" (start without the Flash control), "#! timeout S".
Other lines starting with "#" are comments.

Runs need WINEPREFIX etc. from scripts/wine-env.sh (ctest gets them from scripts/wine-ctest.sh); without
them the harness prepares the build folder's prefix itself.
"""
import argparse
import codecs
import contextlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from userproxy import UserProxy  # noqa: E402
import dpi as prefix_dpi_setting  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
MOVIE_PATH = "apps/installer/velvin/static/VelvinDesktopInstaller2.swf"
FLASH_SETUP_PATH = "get/flashplayer/current/licensing/win/install_flash_player_10_active_x.exe"
WIN_MOVIE = r"C:\ProgramData\zev\static\installerui.swf"
# A compiled movie starts with "FWS": the stand-in control skips this first line and plays the script after it.
MOVIE_SIGNATURE = "FWS velvin movie script\n"
WIN_TRUST = r"C:\windows\system32\Macromed\Flash\FlashPlayerTrust\zev-trust.cfg"
STATUS_TEXTS = ["Installing Flash", "Downloading the installer swf", "Writing the Flash trust file",
                "Launching installer"]
CAPTION = "Initializing Velvin Desktop Installer ..."
TITLE = "Velvin Desktop Installer"
EXIT_BOOTSTRAP_FAILED = 2
EXIT_ALREADY_RUNNING = 4
FLASH_VERSION_PRESENT = "10.1.53.64"
LOG_FILE_NAME = re.compile(r"VelvinDesktopInstaller_\d{8}_\d{6}(?:_\d+)?\.log")
LOG_FILE_LINE = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] INFO: (.*)")
FLASH_INSTALL_FAILED = ("The Flash Player 10 ActiveX did not properly install, please install it manually and start "
                        "the installer again.")


def wine():
    """The Wine loader that starts Windows programs in the prefix: 64-bit Wine, or the emulated 32-bit one
    that scripts/wine32-env.sh sets up."""
    return os.environ.get("VELVIN_WINE") or os.environ.get("WINE64", "/usr/lib/wine/wine64")


def win_path(path):
    """A Linux path as Wine's Z: drive sees it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


_temp_folder = None


def temp_folder():
    """The programs' temporary folder (%TEMP% of the prefix), on the Linux side."""
    global _temp_folder
    if _temp_folder is None:
        out = subprocess.run([wine(), "cmd", "/c", "echo %TEMP%"],
                             check=True, capture_output=True, text=True).stdout
        _temp_folder = prefix_path(out.strip().splitlines()[-1].strip())
    return _temp_folder


def log_files():
    folder = temp_folder()
    return {p.name for p in folder.iterdir() if LOG_FILE_NAME.fullmatch(p.name)} if folder.exists() else set()


def box_text(message, cause, log_file):
    """An error box's text: the fixed message, the cause in plain words, where the log file is."""
    text = message
    if cause:
        text += "\n\n" + cause
    return text + "\n\nDetails are in the log file:\n" + log_file


def prefix_path(win):
    """A C: path inside the Wine prefix, on the Linux side."""
    assert win[:3].upper() == "C:\\"
    return Path(os.environ["WINEPREFIX"]) / "drive_c" / win[3:].replace("\\", "/")


class Run:
    """What one run of the program left behind."""

    def __init__(self, work, new_log_files=()):
        self.work = work
        # The session's log file (Linux side, Windows path, lines), when the run wrote one; the earliest new
        # one, as copies started during the run come later.
        first = sorted(new_log_files)[:1]
        self.log_file = temp_folder() / first[0] if first else None
        self.log_file_win = self._win_temp_path(first[0]) if first else None
        self.log_file_lines = (self.log_file.read_bytes().decode("utf-8").split("\r\n")[:-1]
                               if self.log_file else [])
        self.report = []  # (ms, kind, rest)
        for line in (work / "report.txt").read_text(encoding="utf-8", errors="replace").splitlines():
            ms, _, rest = line.partition(" ")
            kind, _, rest = rest.partition(" ")
            self.report.append((int(ms), kind, rest))
        transcript = work / "transcript.txt"
        self.transcript = transcript.read_text(encoding="utf-8").splitlines() if transcript.exists() else []
        self.log = []  # debug log lines, level prefix (INFO:, WARN:, ERROR:) removed
        self.log_stamps = []  # Wine's timestamp of each log line (seconds)
        self.texts = []  # (seconds or None, text) of every SetWindowText, in order
        wine_line = re.compile(r"^(?:(\d+\.\d+):)?(?:[0-9a-f]{4}:)?[0-9a-f]{4}:(\w+):(\w+):(.*)$")
        for raw in (work / "wine.log").read_text(encoding="utf-8", errors="replace").splitlines():
            m = wine_line.match(raw)
            if not m:
                continue
            stamp, _, channel, text = m.groups()
            if channel == "debugstr":
                d = re.match(r'OutputDebugStringA "(.*)"$', text)
                if d:
                    decoded = codecs.decode(d.group(1), "unicode_escape").rstrip("\n")
                    self.log.append(re.sub(r"^(?:INFO|WARN|ERROR): ", "", decoded, count=1))
                    self.log_stamps.append(float(stamp) if stamp else None)
            elif channel == "win":
                t = re.match(r'set_window_text L"(.*)"$', text)
                if t:
                    self.texts.append((float(stamp) if stamp else None, codecs.decode(t.group(1), "unicode_escape")))
        server_log = work / "server.log"
        self.server_log = server_log.read_text().splitlines() if server_log.exists() else []
        trust = prefix_path(WIN_TRUST)
        self.trust_file = trust.read_bytes() if trust.exists() else None

    @staticmethod
    def _win_temp_path(name):
        drive_c = Path(os.environ["WINEPREFIX"]) / "drive_c"
        return "C:\\" + str((temp_folder() / name).relative_to(drive_c)).replace("/", "\\")

    def error_boxes(self):
        """Each error box as (owner, icon, text), the text unescaped."""
        boxes = []
        for _, rest in self.events("error-box"):
            m = re.fullmatch(r'owner=(\w+) icon=(\w+) "(.*)"', rest)
            if m:
                text = re.sub(r"\\(.)", lambda e: {"n": "\n", "r": "\r"}.get(e.group(1), e.group(1)), m.group(3))
                boxes.append((m.group(1), m.group(2), text))
        return boxes

    def events(self, kind):
        return [(ms, rest) for ms, k, rest in self.report if k == kind]

    def first(self, kind, rest=None):
        for ms, k, r in self.report:
            if k == kind and (rest is None or r == rest):
                return ms
        return None

    def exit_code(self):
        codes = self.events("exit")
        return int(codes[-1][1]) if codes else None

    def launch_pause(self):
        """Seconds from the status text "Launching installer" to the bootstrap closing the status window,
        by Wine's own timestamps."""
        launching = next((s for s, t in self.texts if t == "Launching installer"), None)
        killing = next((s for s, l in zip(self.log_stamps, self.log) if l == "Killing the flash-less window"), None)
        if launching is None or killing is None:
            return None
        return killing - launching

    def status_texts(self):
        return [t for _, t in self.texts if t in STATUS_TEXTS]

    def show(self, out=sys.stdout):
        print("== watcher report", file=out)
        for ms, kind, rest in self.report:
            print(f"  {ms:6d} ms  {kind} {rest}", file=out)
        print("== status texts (as set)", file=out)
        for t in self.status_texts():
            print(f"  {t}", file=out)
        print("== transcript", file=out)
        for line in self.transcript:
            print(f"  {line}", file=out)
        print("== debug log", file=out)
        for line in self.log:
            print(f"  {line}", file=out)
        print("== content server", file=out)
        for line in self.server_log:
            print(f"  {line}", file=out)
        print("== trust file", file=out)
        print(f"  {self.trust_file!r}", file=out)
        print(f"== log file: {self.log_file_win} ({self.log_file})", file=out)
        print(f"(files in {self.work}: report.txt, transcript.txt, wine.log with WINEDEBUG=+debugstr,trace+win)",
              file=out)


class Harness:
    def __init__(self, config_path):
        self.config = json.loads(Path(config_path).read_text())
        self.build = Path(self.config["installer"]).resolve().parents[2]
        self.origin = self.config["content_origin"]
        # A release build's origin is the production host: nothing can be served for it here.
        m = re.match(r"^https?://([^:/]+):(\d+)$", self.origin)
        self.host, self.port = (m.group(1), int(m.group(2))) if m else (None, None)
        self.own_wine = False
        if "WINEPREFIX" not in os.environ:
            self._prepare_wine()

    def _prepare_wine(self):
        env = subprocess.run(
            ["bash", "-c", f'source "{REPO}/scripts/{self.config.get("wine_env", "wine-env.sh")}" "{self.build}" && '
                           'wine_prepare >/dev/null && env -0'],
            check=True, capture_output=True).stdout
        for item in env.split(b"\0"):
            key, _, value = item.decode().partition("=")
            if key.startswith("WINE") or key == "PATH":
                os.environ[key] = value
        self.own_wine = True

    def close(self):
        if self.own_wine:
            subprocess.run(["wineserver", "-k"], check=False)

    def _wait_for_port(self, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                with socket.create_connection((self.host, self.port), timeout=0.5):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError(f"content server did not come up on {self.host}:{self.port}")

    def run(self, name, movie_text, flash="present", server=True, timeout=120, dismiss_after_ms=300,
            screenshots=None, extra_env=None, during=None, flash_setup=True, dpi=None, signed_movie=True):
        """extra_env: more environment for the program; during(work): called once the program runs, the
        run's folder as argument (it may start more programs; the run ends after it returns);
        flash_setup: whether the server offers the control installer (or the configuration's key of the
        variant it offers, e.g. "flash_setup_impostor"); dpi: the screen's DPI for this run
        (the prefix's own setting is put back afterwards); signed_movie: whether the served movie starts with
        the signature line a compiled movie starts with (the script follows it)."""
        work = Path(self.config["work"]) / name
        shutil.rmtree(work, ignore_errors=True)
        (work / "www").mkdir(parents=True)
        if movie_text is not None:
            target = work / "www" / MOVIE_PATH
            target.parent.mkdir(parents=True)
            target.write_text((MOVIE_SIGNATURE if signed_movie else "") + movie_text, encoding="utf-8")
        setup = work / "www" / FLASH_SETUP_PATH
        setup.parent.mkdir(parents=True)
        if flash_setup and "flash_setup" in self.config:
            # True: the signed stand-in; a name: another variant of it from the configuration.
            shutil.copy(self.config["flash_setup" if flash_setup is True else flash_setup], setup)
        logs_before = log_files()

        server_process = None
        if server:
            if self.port is None:
                raise RuntimeError(f"no loopback content server can play {self.origin}")
            server_process = subprocess.Popen(
                [sys.executable, self.config["content_server"], "--root", str(work / "www"), "--port", str(self.port),
                 "--log", str(work / "server.log")])
            self._wait_for_port()
        env = dict(os.environ)
        env["VELVIN_TRANSCRIPT"] = win_path(work / "transcript.txt")
        env["WINEDEBUG"] = "-all,+timestamp,+debugstr,trace+win"
        # Failed downloads are tried again: 10 ms between the attempts instead of a second.
        env.setdefault("VELVIN_DOWNLOAD_FIRST_WAIT_MS", "10")
        env.update(extra_env or {})
        command = [wine(), self.config["watcher"],
                   "--exe", win_path(self.config["installer"]), "--report", win_path(work / "report.txt"),
                   "--remove", WIN_MOVIE, "--remove", WIN_TRUST, "--timeout", str(timeout),
                   "--dismiss-after", str(dismiss_after_ms)]
        if flash == "present":
            command += ["--flash-version", FLASH_VERSION_PRESENT]
        if "standin_control" in self.config:
            command += ["--control", win_path(self.config["standin_control"])]
        try:
            with open(work / "wine.log", "wb") as log, \
                    (prefix_dpi_setting.prefix_dpi(dpi) if dpi else contextlib.nullcontext()):
                watcher = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)
                if screenshots:
                    take_screenshots(work / "report.txt", Path(screenshots), watcher, dpi)
                if during:
                    during(work)
                if watcher.wait(timeout=timeout + 60) != 0:
                    raise RuntimeError(f"the watcher failed: {watcher.returncode}")
        finally:
            if server_process:
                server_process.terminate()
                server_process.wait(timeout=10)
        return Run(work, log_files() - logs_before)


def take_screenshots(report, folder, watcher, dpi=None):
    """PNG pictures of the X display (the Wine desktop) while the status window shows "Launching
    installer" and while the movie plays, each also cut to the window's own rectangle: status-window.png
    and movie-window.png, or status-<dpi>dpi.png and movie-<dpi>dpi.png for a run at a set DPI."""
    folder.mkdir(parents=True, exist_ok=True)
    status, movie = ("status-window", "movie-window") if dpi is None else (f"status-{dpi}dpi", f"movie-{dpi}dpi")
    wanted = [(status, 'status "Launching installer"', "status-window", 0.8),
              (movie, "flash-window", "flash-window", 1.5)]
    for picture, trigger, rect_kind, delay in wanted:
        rect = None
        deadline = time.time() + 60
        while time.time() < deadline and watcher.poll() is None:
            text = report.read_text(errors="replace") if report.exists() else ""
            if any(trigger in line for line in text.splitlines()):
                for line in text.splitlines():
                    parts = line.split(" ")
                    if len(parts) > 5 and parts[1] == rect_kind:
                        rect = [int(v) for v in parts[2:6]]
                break
            time.sleep(0.05)
        if rect is None:
            print(f"no {picture} to take a picture of", file=sys.stderr)
            continue
        time.sleep(delay)
        desktop = folder / f"{picture}-desktop.png"
        subprocess.run(["import", "-window", "root", str(desktop)], check=True)
        left, top, width, height = rect
        subprocess.run(["convert", str(desktop), "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                        str(folder / f"{picture}.png")], check=True)
        print(f"screenshot: {folder / f'{picture}.png'} (whole desktop: {desktop})")


class Checks:
    """Collects failed expectations so that one run reports all of them."""

    def __init__(self):
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def equal(self, actual, expected, what):
        return self.that(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")

    def done(self, run):
        if self.failures:
            run.show(sys.stderr)
            print("FAILED:", file=sys.stderr)
            for f in self.failures:
                print(f"  - {f}", file=sys.stderr)
            return 1
        print("ok")
        return 0


def invoke(name):
    return f'<invoke name="{name}" returntype="xml"><arguments></arguments></invoke>'


def check_transcript(checks, actual, expected_lines):
    """Whole-transcript comparison; "re:" lines are regular expressions."""
    expected = [l for l in expected_lines if l and not l.startswith("#")]
    for i, want in enumerate(expected):
        got = actual[i] if i < len(actual) else None
        if want.startswith("re:"):
            ok = got is not None and re.fullmatch(want[3:], got) is not None
        else:
            ok = got == want
        if not checks.that(ok, f"transcript line {i + 1}: expected {want!r}, got {got!r}"):
            return
    checks.that(len(actual) == len(expected), f"transcript has {len(actual)} lines, expected {len(expected)}")


def expect_started_normally(checks, run):
    checks.equal(run.events("status-window")[:1], [(run.first("status-window"), f'252 334 520 100 "{CAPTION}"')],
                 "status window (centred on 1024x768, 520x100)")
    checks.equal(run.status_texts(), STATUS_TEXTS, "status texts in order")
    checks.equal(run.events("error-box"), [], "error boxes")
    flash = run.events("flash-window")
    checks.equal([rest for _, rest in flash], [f'252 174 520 420 "{TITLE}" status-window=closed'],
                 "Flash window (520x420, centred, opened after the status window closed)")


# ---- the bootstrap's cases ------------------------------------------------------------------------

def case_control_present(h):
    movie = "\n".join([
        "transcript %VELVIN_TRANSCRIPT%",
        "call " + invoke("vantor.GetAppName"),
        "call " + invoke("vantor.init"),
        "call " + invoke("vantor.browser.IsFirefoxInstalled"),
        "window",
        "cursor 400 300",
        "press",
        "call " + invoke("vantor.window.StartMove"),
        "cursor 430 340",
        "window",
        "release",
        "call " + invoke("vantor.window.StopMove"),
        "cursor 600 500",
        "window",
        "fscommand quit",
    ])
    run = h.run("control_present", movie)
    c = Checks()
    expect_started_normally(c, run)
    check_transcript(c, run.transcript, [
        "call " + invoke("vantor.GetAppName"), "reply <string>VORizazuvuz</string>",
        "call " + invoke("vantor.init"), "reply <number>0</number>",
        "call " + invoke("vantor.browser.IsFirefoxInstalled"), "reply <false/>",
        "window 252 174 520 420",
        "call " + invoke("vantor.window.StartMove"), "reply",
        r"re:window \d+ \d+ 520 420",
        "call " + invoke("vantor.window.StopMove"), "reply",
        r"re:window \d+ \d+ 520 420",
        "fscommand quit", "end"])
    # Under Wine the pointer the program reads may lag the one the movie set, so the exact distance
    # varies; what must hold: the window follows the held button, and stays put after StopMove.
    windows = [l for l in run.transcript if l.startswith("window ")]
    if c.equal(len(windows), 3, "window positions recorded"):
        c.that(windows[1] != windows[0], f"the window moved during the drag ({windows[0]} -> {windows[1]})")
        c.equal(windows[2], windows[1], "the window stays where the drag left it")
    pause = run.launch_pause()
    c.that(pause is not None and pause >= 4.0, f"'Launching installer' shown for at least 4 s ({pause} s)")
    c.that("Flash Version: 10.1" in run.log, "the installed control's version is logged")
    c.that("Flash is not already installed" not in run.log, "no control installation")
    c.that(not any(FLASH_SETUP_PATH in l for l in run.server_log), "the control installer is not downloaded")
    c.that("Got a Quit Command" in run.log, "the FSCommand quit is logged")
    c.equal(run.exit_code(), 0, "exit code")
    for line in ["FINBOX static this", "Starting Message Loop", "Start of Main", "Getting ready to download swf",
                 "Downloaded swf", "Registering f-in-box plugin", "Killing the flash-less window",
                 "Killed the flash-less window", "About to setup WinProc", "Finished setting up WinProc",
                 "Static FINBOX destructor", "Successfully deleted finbox dll", "Static FINBOX destructor Complete"]:
        c.that(line in run.log, f"log line {line!r}")
    c.that(run.log.index("Killed the flash-less window") < run.log.index("Static FINBOX destructor")
           if "Killed the flash-less window" in run.log and "Static FINBOX destructor" in run.log else False,
           "the library is unloaded last")
    c.that(prefix_path(WIN_MOVIE).read_text().startswith(MOVIE_SIGNATURE + "transcript "), "the movie was saved in static")
    return c.done(run)


def case_control_missing(h):
    movie = "transcript %VELVIN_TRANSCRIPT%\ncall " + invoke("vantor.GetAppName") + "\nfscommand quit\n"
    run = h.run("control_missing", movie, flash="missing")
    c = Checks()
    expect_started_normally(c, run)
    c.equal(run.events("flash-control"), [(run.first("flash-control"), 'version="10.3.183.90" arguments="-install"')],
            "the signed stand-in control installer ran with -install")
    for line in ["Flash is not already installed", "Flash install starting", "Flash is installed",
                 "Flash trust file being written", "Flash trust file is written"]:
        c.that(line in run.log, f"log line {line!r}")
    c.that(f"GET /{FLASH_SETUP_PATH} 200" in run.server_log, "the control installer was downloaded")
    pause = run.launch_pause()
    c.that(pause is not None and pause < 1.0, f"no pause after a fresh installation ({pause} s)")
    c.equal(run.trust_file, b"C:/ProgramData/zev/static\r\n", "trust file")
    check_transcript(c, run.transcript, ["call " + invoke("vantor.GetAppName"), "reply <string>VORizazuvuz</string>",
                                         "fscommand quit", "end"])
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def expect_one_error_box(c, run, message, cause, owner="status"):
    """One error box: the fixed message first, then the cause in plain words and the log file's path."""
    boxes = run.events("error-box")
    c.equal(run.error_boxes(), [(owner, "yes", box_text(message, cause, run.log_file_win))],
            f"exactly one error box with the error icon, owned by {owner}")
    c.that(any(LOG_FILE_LINE.fullmatch(l) and l.endswith("INFO: Nice exception language: " + message)
               for l in run.log_file_lines) or owner != "status", "the log file has the error")
    c.equal(run.events("flash-window"), [], "no Flash window")
    closed = run.first("status-window-closed")
    if owner == "status":
        c.that(boxes and closed is not None and closed > boxes[0][0], "the status window closes after the box")
    c.equal(run.exit_code(), EXIT_BOOTSTRAP_FAILED, "exit code after a failed bootstrap")
    c.that("Killing the flash-less window" in run.log and "Killed the flash-less window" in run.log,
           "the status window is closed by the bootstrap")
    c.that("Static FINBOX destructor Complete" in run.log, "the library is unloaded")


def case_server_down(h):
    run = h.run("server_down", "transcript %VELVIN_TRANSCRIPT%\n", server=False)
    c = Checks()
    url = f"{h.origin}/{MOVIE_PATH}"
    message = f"Getting an input stream for {url} failed after 5 attempts"
    expect_one_error_box(c, run, message, "Could not connect to the server (error 12029).")
    c.that(f"Nice exception language: {message}" in run.log, "the error is logged")
    c.that(any(l.startswith("Exception caught: WinHttpSendRequest failed with error 12029: ") for l in run.log),
           f"its cause is logged with WinHTTP's number and text: {[l for l in run.log if 'caught' in l]}")
    c.equal(sum(l.startswith(f"Download attempt {n} of 5 for {url} failed: ") for n in range(1, 6) for l in run.log),
            5, "every attempt is logged")
    c.equal(run.status_texts(), STATUS_TEXTS[:2], "status texts up to the failed step")
    return c.done(run)


def case_movie_missing(h):
    # The server answers 404: the download writes nothing, which must not pass for success.
    run = h.run("movie_missing", None)
    c = Checks()
    url = f"{h.origin}/{MOVIE_PATH}"
    message = f"The installer movie could not be downloaded from {url}"
    expect_one_error_box(c, run, message, "The server answered 404 Not Found.")
    c.that(f"GET /{MOVIE_PATH} 404" in run.server_log, "the server answered 404")
    c.that(f"The server answered 404 Not Found for {url}" in run.log, "the status is logged with the address")
    return c.done(run)


def case_control_download_fails(h):
    """The control installer cannot be downloaded (404): the fixed text blames the installation, the added
    line tells what really happened."""
    run = h.run("control_download_fails", "transcript %VELVIN_TRANSCRIPT%\n", flash="missing", flash_setup=False)
    c = Checks()
    expect_one_error_box(c, run, FLASH_INSTALL_FAILED, "The server answered 404 Not Found.")
    c.that(f"GET /{FLASH_SETUP_PATH} 404" in run.server_log, "the server answered 404")
    c.that(any(l.startswith("Exception caught: The server answered 404 Not Found for ") for l in run.log),
           "the real cause is logged")
    return c.done(run)


def case_control_of_another_publisher(h):
    """A control installer signed by another certificate of the same trusted root is not the Flash
    installer's publisher: it never runs, the box tells why, and its download folder is gone."""
    temp = prefix_path(r"C:\ProgramData\zev\temp")
    run = h.run("control_of_another_publisher", "transcript %VELVIN_TRANSCRIPT%\n", flash="missing",
                flash_setup="flash_setup_impostor")
    c = Checks()
    expect_one_error_box(c, run, FLASH_INSTALL_FAILED, "The file's signature is not trusted.")
    c.that(f"GET /{FLASH_SETUP_PATH} 200" in run.server_log, "the control installer was downloaded")
    c.equal([rest for _, rest in run.events("flash-control")], ["missing"],
            "the control installer never ran: the control is still missing")
    refusal = re.compile(r'The signer of C:\\ProgramData\\zev\\temp\\ZEV-[a-z0-9]{10}\\~t[a-z0-9]{6}\.tmp is not the '
                         r'publisher of the Flash Player installer \(signed by "Velvin Impostor Signer", '
                         r'organization "", issued by "Velvin Test Root", certificate SHA-256 [0-9A-F]{64}\)')
    # The log file: a debugger line is cut at 256 characters, before the thumbprint.
    logged = run.log_file.read_text(encoding="utf-8").splitlines() if run.log_file else []
    c.that(any(refusal.search(line) for line in logged), "the refusal, naming the signer, is logged")
    c.equal(sorted(p.name for p in temp.glob("ZEV-*")) if temp.exists() else [], [], "no download folder is left")
    return c.done(run)


def refused_movie_case(h, name, movie_text, cause, signed_movie=True):
    """A movie that cannot be played: an error box with the reason, then the program ends with the
    bootstrap-failed code instead of showing an inert window."""
    run = h.run(name, movie_text, signed_movie=signed_movie)
    c = Checks()
    message = "The installer movie could not be loaded from " + WIN_MOVIE.replace("\\", "/")
    expect_one_error_box(c, run, message, cause + ".", owner="none")
    c.that(any(l.startswith("The movie could not be loaded: ") and cause in l for l in run.log), "the reason is logged")
    c.equal(run.exit_code(), EXIT_BOOTSTRAP_FAILED, "exit code")
    c.equal(run.transcript, [], "the movie never played")
    return c.done(run)


def case_movie_unloadable(h):
    """The control refuses the movie: its own reason reaches the box."""
    return refused_movie_case(h, "movie_unloadable", "transcript %VELVIN_TRANSCRIPT%\npause 10\njump 3\nfscommand quit\n",
                              "movie line 4: unknown step: jump")


def case_movie_not_compiled(h):
    """A file without a compiled movie's signature never reaches the control: the host refuses it."""
    return refused_movie_case(h, "movie_not_compiled", "transcript %VELVIN_TRANSCRIPT%\nfscommand quit\n",
                              "Not a compiled movie (no FWS, CWS or ZWS signature): " + WIN_MOVIE.replace("\\", "/"),
                              signed_movie=False)


def case_log_file(h):
    """Every line logged also lands in %TEMP%\\VelvinDesktopInstaller_<yyyyMMdd_HHmmss>.log, in order, with the
    time and the thread; the newest ten such files are kept."""
    folder = temp_folder()
    folder.mkdir(parents=True, exist_ok=True)
    for day in range(1, 13):
        (folder / f"VelvinDesktopInstaller_201901{day:02d}_120000.log").write_text("old\r\n")
    run = h.run("log_file", "transcript %VELVIN_TRANSCRIPT%\ncall " + invoke("vantor.GetAppName") +
                "\nfscommand quit\n")
    c = Checks()
    c.equal(run.exit_code(), 0, "exit code")
    c.that(run.log_file is not None, "a log file was written")
    parsed = [LOG_FILE_LINE.fullmatch(l) for l in run.log_file_lines]
    c.that(parsed and all(parsed), f"every line has time and thread: {run.log_file_lines[:3]}")
    c.equal([m.group(2).replace("\\n", "\n") for m in parsed if m], run.log,
            "the file has every debug output line, in order")
    threads = {m.group(1) for m in parsed if m}
    c.that(len(threads) >= 2, f"lines of several threads ({len(threads)})")
    kept = sorted(log_files())
    c.equal(len(kept), 10, "ten log files kept")
    c.that(run.log_file is not None and run.log_file.name in kept, "this run's file is kept")
    c.that("VelvinDesktopInstaller_20190101_120000.log" not in kept, f"the oldest are removed: {kept}")
    return c.done(run)


def case_release_start(h):
    """The release executable, as users download it, under the emulated 32-bit Wine. Its hosts are the
    production ones and this machine has no network: it must show its status window, fail the movie
    download with an error box that names the cause, log the run to its file and end with the bootstrap's
    code, never crash. Wine's debugger is off for the run, so a crash ends the process instead of hiding
    behind a crash dialog."""
    run = h.run("release_start", None, flash="present", server=False, timeout=300,
                extra_env={"WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "") + ";winedbg.exe=d"})
    c = Checks()
    c.that(run.first("status-window") is not None, "the status window appears")
    url = f"{h.origin}/{MOVIE_PATH}"
    message = f"Getting an input stream for {url} failed"
    # No network: the name lookup fails (not tried again), or where a resolver answers, the connection
    # (tried five times).
    causes = [box_text(message, "The server's name could not be found (error 12007).", run.log_file_win),
              box_text(message + " after 5 attempts", "Could not connect to the server (error 12029).",
                       run.log_file_win)]
    boxes = run.error_boxes()
    c.that(len(boxes) == 1 and boxes[0][:2] == ("status", "yes") and boxes[0][2] in causes,
           f"one error box with the error icon, owned by the status window, naming the cause: {boxes}")
    c.that(run.log_file is not None and any(LOG_FILE_LINE.fullmatch(l) and l.endswith("INFO: Start of Main")
                                            for l in run.log_file_lines), "the log file has the run's lines")
    c.that(any(l.endswith("INFO: Nice exception language: " + message) or
               l.endswith("INFO: Nice exception language: " + message + " after 5 attempts")
               for l in run.log_file_lines), "the log file has the error")
    c.equal(run.exit_code(), EXIT_BOOTSTRAP_FAILED, "exit code after a failed bootstrap")
    wine_log = (run.work / "wine.log").read_text(encoding="utf-8", errors="replace")
    c.that("Unhandled" not in wine_log and "winedbg" not in wine_log.lower(), "no crash")
    return c.done(run)


def closing_case(h, name, step):
    movie = "transcript %VELVIN_TRANSCRIPT%\ncall " + invoke("vantor.GetAppName") + f"\n{step}\npause 3000\nnote still open\n"
    run = h.run(name, movie)
    c = Checks()
    expect_started_normally(c, run)
    check_transcript(c, run.transcript, ["call " + invoke("vantor.GetAppName"), "reply <string>VORizazuvuz</string>",
                                         step])
    c.that("Alt+F4 used ... application exiting" in run.log, "the close is logged")
    c.that(run.first("flash-window-closed") is not None, "the Flash window is gone")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_close_by_system_command(h):
    return closing_case(h, "close_by_system_command", "close")


def case_close_by_alt_f4(h):
    return closing_case(h, "close_by_alt_f4", "altf4")


def case_meta_install_guards_close(h):
    movie = "\n".join([
        "transcript %VELVIN_TRANSCRIPT%",
        "call " + invoke("vantor.zucore.install.DoInstall"),
        "closeitem",
        "call " + invoke("vantor.zucore.install.DoMetaInstall"),
        "closeitem",
        "close",
        "altf4",
        "window",
        "fscommand quit",
    ])
    run = h.run("meta_install_guards_close", movie)
    c = Checks()
    expect_started_normally(c, run)
    # The install functions report to the movie from their own threads; their callbacks are not at issue.
    check_transcript(c, [l for l in run.transcript if not l.startswith("callback ")], [
        "call " + invoke("vantor.zucore.install.DoInstall"), "re:reply.*", "closeitem enabled",
        "call " + invoke("vantor.zucore.install.DoMetaInstall"), "re:reply.*", "closeitem grayed",
        "close", "altf4", "window 252 174 520 420", "fscommand quit", "end"])
    c.equal(run.log.count("Disabling the close menu"), 1, "Close is grayed once, by DoMetaInstall")
    c.equal(run.log.count("Alt+F4 used during install ... ignoring"), 2, "both closes are refused")
    c.that("Alt+F4 used ... application exiting" not in run.log, "the window is not closed")
    c.equal(run.exit_code(), 0, "exit code (FSCommand quit ends it in either state)")
    return c.done(run)


def case_user_proxy(h):
    """The user's Internet Options proxy carries every download: the control installer and the movie
    reach the content server through the loopback test proxy."""
    work = Path(h.config["work"]) / "user_proxy_proxy"
    movie = "transcript %VELVIN_TRANSCRIPT%\ncall " + invoke("vantor.GetAppName") + "\nfscommand quit\n"
    with UserProxy(work) as proxy:
        run = h.run("user_proxy", movie, flash="missing")
        requests = proxy.requests()
        port = proxy.port
    c = Checks()
    expect_started_normally(c, run)
    for path in [FLASH_SETUP_PATH, MOVIE_PATH]:
        url = f"{h.origin}/{path}"
        c.that(any(re.fullmatch(rf"GET {re.escape(url)} HTTP/1\.[01]", r) for r in requests),
               f"the proxy forwarded GET {url} (proxy log: {requests})")
        c.that(f"GET /{path} 200" in run.server_log, f"the content server answered /{path}")
        c.that(f"Using the proxy localhost:{port} for {url}" in run.log, f"the proxy for {path} is logged")
    c.equal(len(requests), 2, "requests through the proxy")
    c.equal(run.exit_code(), 0, "exit code")
    return c.done(run)


def case_user_proxy_credentials(h):
    """A proxy that asks for credentials: the movie download fails with its usual message, the log tells
    why, and no credentials were offered."""
    work = Path(h.config["work"]) / "user_proxy_credentials_proxy"
    with UserProxy(work, require_credentials=True) as proxy:
        run = h.run("user_proxy_credentials", "transcript %VELVIN_TRANSCRIPT%\n")
        requests = proxy.requests()
    c = Checks()
    url = f"{h.origin}/{MOVIE_PATH}"
    expect_one_error_box(c, run, f"Getting an input stream for {url} failed",
                         "The proxy server asks for credentials (407 Proxy Authentication Required).")
    c.that("Exception caught: The proxy server asks for credentials (407 Proxy Authentication Required)." in run.log,
           "the cause names the proxy's demand for credentials")
    c.that(len(requests) == 1 and requests[0].startswith(f"GET {url} "),
           f"the proxy was asked once (proxy log: {requests})")
    c.equal(run.server_log, [], "nothing reached the content server")
    return c.done(run)


def case_movie_disk_full(h):
    """The movie's folder is on a full disk (a 256 KB tmpfs, tests run as root): the download fails, the box
    keeps its text and adds the cause, no truncated movie and no partial file is left, and an old movie is gone.
    The disk is mounted at ProgramData, above the data folder: a mount point is a reparse point, which the
    program never takes for its own folders."""
    static = prefix_path(WIN_MOVIE).parent
    program_data = prefix_path("C:\\ProgramData")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", str(program_data)], check=True)
    try:
        static.mkdir(parents=True)
        (static / "installerui.swf").write_text("an old movie\n")
        movie = "transcript %VELVIN_TRANSCRIPT%\n" + "# padding\n" * 40000 + "fscommand quit\n"
        run = h.run("movie_disk_full", movie)
        left = sorted(p.name for p in static.iterdir())
    finally:
        subprocess.run(["umount", str(program_data)], check=True)
    c = Checks()
    boxes = run.error_boxes()
    c.equal(len(boxes), 1, "one error box")
    if boxes:
        owner, _, text = boxes[0]
        lines = text.split("\n")
        c.that(owner == "status" and lines[0].startswith("Unable to write to the file at ") and
               "installerui.swf" in lines[0], f"the box keeps the download's message first: {boxes[0]}")
        c.that(len(lines) > 2 and re.search(r"disk|space", lines[2], re.I) is not None,
               f"the box adds the cause: {boxes[0]}")
        c.that(text.endswith("\n\nDetails are in the log file:\n" + str(run.log_file_win)), "the box names the log")
    c.equal(left, [], "nothing left in the movie's folder (no truncated movie, no partial file, no old movie)")
    c.equal(run.events("flash-window"), [], "no Flash window")
    c.equal(run.exit_code(), EXIT_BOOTSTRAP_FAILED, "exit code after a failed bootstrap")
    return c.done(run)


def case_second_copy(h):
    """A second copy started while the first one shows its movie brings the first to the front and ends at
    once with its own exit code, touching nothing; the first goes on undisturbed."""
    movie = "\n".join(["transcript %VELVIN_TRANSCRIPT%", "call " + invoke("vantor.GetAppName"), "pause 6000",
                       "note after the second copy", "fscommand quit"])
    second = {}

    def start_second_copy(work):
        report = work / "report.txt"
        deadline = time.time() + 90
        while time.time() < deadline and "flash-window" not in (report.read_text(errors="replace")
                                                                if report.exists() else ""):
            time.sleep(0.1)
        env = dict(os.environ, WINEDEBUG="-all,+debugstr")
        started = time.time()
        done = subprocess.run([wine(), h.config["installer"]], env=env,
                              capture_output=True, timeout=60)
        second["seconds"] = time.time() - started
        second["exit"] = done.returncode
        second["log"] = [codecs.decode(m.group(1), "unicode_escape").rstrip("\n")
                         for m in re.finditer(r'OutputDebugStringA "(.*)"', done.stderr.decode(errors="replace"))]

    run = h.run("second_copy", movie, during=start_second_copy)
    c = Checks()
    expect_started_normally(c, run)
    c.equal(second.get("exit"), EXIT_ALREADY_RUNNING, "the second copy's exit code")
    log = second.get("log", [])
    c.that("INFO: Another copy of the installer is running" in log, f"the second copy says why it ends: {log}")
    c.that("INFO: Brought the running installer to the front" in log, "the first copy's window was brought forward")
    c.that(not any("FINBOX" in l or "Start of Main" in l for l in log),
           "the second copy wrote no library and started no bootstrap")
    c.that(second.get("seconds", 99) < 20, f"the second copy ended at once ({second.get('seconds')} s)")
    check_transcript(c, run.transcript, ["call " + invoke("vantor.GetAppName"), "reply <string>VORizazuvuz</string>",
                                         "note after the second copy", "fscommand quit", "end"])
    c.equal(run.exit_code(), 0, "the first copy's exit code")
    return c.done(run)


def case_planted_data_folder(h):
    """The data folder left by another owner (a standard user may create it in ProgramData) is moved aside
    and made anew, with a log line, and nothing planted in it is used; a movie folder that users can write
    gets the protected access list. The program then runs as usual."""
    base = prefix_path(r"C:\ProgramData\zev")
    aside_before = set(base.parent.glob("zev.untrusted-*"))
    shutil.rmtree(base, ignore_errors=True)
    (base / "config").mkdir(parents=True)
    (base / "static").mkdir()
    (base / "config" / "desktopdata.cfg").write_text("coredir=C:/planted\r\n")
    (base / "static" / "installerui.swf.part").write_text("planted\n")
    for path in [base, base / "config", base / "static", base / "config" / "desktopdata.cfg"]:
        os.chown(path, 65534, 65534)  # Wine reports a file of another Unix owner as not ours
    movie = "transcript %VELVIN_TRANSCRIPT%\ncall " + invoke("vantor.GetAppName") + "\nfscommand quit\n"
    try:
        run = h.run("planted_data_folder", movie)
        moved = sorted(set(base.parent.glob("zev.untrusted-*")) - aside_before)
        c = Checks()
        expect_started_normally(c, run)
        c.equal(run.exit_code(), 0, "exit code")
        c.equal(len(moved), 1, "the planted folder was moved aside once")
        if moved:
            # Whoever meets the folder first names it: the data folder's users with "/", the run folders with "\\".
            c.that(f"The folder C:/ProgramData/zev is not owned by SYSTEM or the Administrators; moved to "
                   f"C:/ProgramData/{moved[0].name} and made anew" in [l.replace("\\", "/") for l in run.log],
                   "the move is logged")
            c.equal((moved[0] / "config" / "desktopdata.cfg").read_bytes(), b"coredir=C:/planted\r\n",
                    "the planted file is left where it was moved, unused")
        c.equal(base.stat().st_uid, os.getuid(), "the data folder is the program's own")
        c.that(prefix_path(WIN_MOVIE).read_text().startswith(MOVIE_SIGNATURE + "transcript "), "the served movie was saved")
        c.that(not (base / "static" / "installerui.swf.part").exists(), "the planted part file is gone")
        first = c.done(run)

        # Ours, but open to everyone: it gets the protected list back and is kept.
        (base / "static").chmod(0o777)
        run = h.run("writable_movie_folder", movie)
        c = Checks()
        expect_started_normally(c, run)
        c.that("The folder C:/ProgramData/zev/static can be changed by users; it has the protected access list now"
                in run.log, "the repair is logged")
        # Wine shows the rights of a group of the user's token (Administrators) in the group bits, those of
        # Everyone and Users in the bits of others.
        c.equal((base / "static").stat().st_mode & 0o002, 0, "users may not write the folder")
        return max(first, c.done(run))
    finally:
        for path in set(base.parent.glob("zev.untrusted-*")) - aside_before:
            shutil.rmtree(path, ignore_errors=True)


NO_WINDOW_MESSAGE = ("Another copy of the installer seems to be running, but it shows no window. Close it (or restart "
                     "Windows), then start the installer again.")


HELD_MESSAGE = ("The installer cannot start: the name it uses to find its other copies is held by another program. "
                "Close that program (or restart Windows), then start the installer again.")


def case_instance_squatted(h):
    """Another program holds the name of the instance mutex (as an event, or as a mutex of its own) and shows
    no window: the program names it another program in an error box and its log instead of ending silently
    or taking it for a copy of itself, and still ends with exit code 4."""
    c = Checks()
    runs = []
    for kind in ["event", "mutex"]:
        squatter = subprocess.Popen([wine(), h.config["childwriter"], "--" + kind,
                                     r"Local\VelvinDesktopInstaller.Instance", "--out", "holding\\n", "--sleep",
                                     "120000"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            squatter.stdout.readline()  # the name is taken
            run = h.run(f"instance_squatted_{kind}", None, server=False)
            runs.append(run)
        finally:
            squatter.kill()
            squatter.wait(timeout=30)
        c.equal(run.error_boxes(), [("none", "yes", box_text(HELD_MESSAGE, "", run.log_file_win))],
                f"{kind}: one error box with the error icon saying why nothing happens")
        c.equal([l for l in run.log if "held by another program" in l],
                ["The installer's instance name is held by another program"], f"{kind}: the log says it too")
        c.that(not any("Another copy of the installer is running" in l for l in run.log),
               f"{kind}: not taken for a copy of the installer")
        c.that(not any("Start of Main" in l for l in run.log), f"{kind}: no bootstrap was started")
        c.equal(run.exit_code(), EXIT_ALREADY_RUNNING, f"{kind}: exit code")
    return c.done(runs[-1])


def case_windows_fit_the_dpi(h):
    """At 100 % the windows keep their design size and place; at 150 % (144 DPI) both are 1.5 times as
    large and still centred on the 1024 x 768 desktop, the status line's label with them."""
    movie = "\n".join(["transcript %VELVIN_TRANSCRIPT%", "call " + invoke("vantor.GetAppName"), "window",
                       "fscommand quit"])
    c = Checks()
    runs = []
    before = prefix_dpi_setting.current_dpi()
    for dpi, status, label, flash in [(96, "252 334 520 100", "5 5 510 20", "252 174 520 420"),
                                      (144, "122 309 780 150", "8 8 764 30", "122 69 780 630")]:
        run = h.run(f"windows_at_{dpi}dpi", movie, dpi=dpi)
        runs.append(run)
        c.equal([rest for _, rest in run.events("status-window")], [f'{status} "{CAPTION}"'],
                f"status window at {dpi} DPI (centred)")
        c.equal([rest for _, rest in run.events("status-label")], [label], f"status label at {dpi} DPI")
        c.equal(run.status_texts(), STATUS_TEXTS, f"status texts at {dpi} DPI")
        c.equal([rest for _, rest in run.events("flash-window")], [f'{flash} "{TITLE}" status-window=closed'],
                f"movie window at {dpi} DPI (centred)")
        check_transcript(c, run.transcript, ["call " + invoke("vantor.GetAppName"),
                                             "reply <string>VORizazuvuz</string>", f"window {flash}",
                                             "fscommand quit", "end"])
        c.equal(run.exit_code(), 0, f"exit code at {dpi} DPI")
    c.equal(prefix_dpi_setting.current_dpi(), before, "the prefix's own DPI setting is back")
    if c.failures:
        runs[0].show(sys.stderr)
    return c.done(runs[-1])


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


def movie_test(h, movie_file):
    movie_file = Path(movie_file)
    expected_file = movie_file.with_suffix(".expected")
    expected = expected_file.read_text().splitlines()
    directives = dict(re.match(r"#!\s*(\w+)\s+(.*)", l).groups() for l in expected if re.match(r"#!\s*\w+\s+", l))
    run = h.run("movie_" + movie_file.stem, movie_file.read_text(), flash=directives.get("flash", "present"),
                timeout=int(directives.get("timeout", "120")))
    c = Checks()
    check_transcript(c, run.transcript, expected)
    c.equal(run.exit_code(), int(directives.get("exit", "0")), "exit code")
    return c.done(run)


EXIT_MEANINGS = {1: "the bootstrap thread could not be started", 2: "the bootstrap failed",
                 3: "start-up failed", 4: "another copy of the installer was running"}


def run_failure(run):
    """Why a demo run failed, in one line; None when it passed."""
    code = run.exit_code()
    if code is None:
        timeouts = run.events("timeout")
        return "the program did not end in time" + (" and was stopped" if timeouts else "")
    boxes = run.error_boxes()
    if code != 0:
        reason = EXIT_MEANINGS.get(code, "unexpected exit code")
        detail = f": {boxes[0][2].splitlines()[0]}" if boxes else ""
        return f"the program ended with exit code {code} ({reason}{detail}); log file {run.log_file_win}"
    if boxes:
        return f"an error box was shown: {boxes[0][2].splitlines()[0]}"
    if "end" not in run.transcript:
        return "the movie did not play to its end"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", required=True)
    sub = parser.add_subparsers(dest="what", required=True)
    p = sub.add_parser("case")
    p.add_argument("name", choices=sorted(CASES))
    p = sub.add_parser("movie")
    p.add_argument("movie")
    p = sub.add_parser("run")
    p.add_argument("movie")
    p.add_argument("--flash", choices=["present", "missing"], default="present")
    p.add_argument("--no-server", action="store_true")
    p.add_argument("--screenshots", metavar="DIR", help="take PNG screenshots of both windows into DIR")
    p.add_argument("--dpi", type=int, help="run with the screen at this DPI (96 is 100 %%, 144 is 150 %%)")
    args = parser.parse_args()
    if args.what in ("movie", "run") and not Path(args.movie).is_file():
        print(f"demo FAILED: there is no movie script at {args.movie}" if args.what == "run" else
              f"no movie script at {args.movie}")
        return 2
    h = Harness(args.config)
    try:
        if args.what == "case":
            return CASES[args.name](h)
        if args.what == "movie":
            return movie_test(h, args.movie)
        run = h.run("run_" + Path(args.movie).stem, Path(args.movie).read_text(), flash=args.flash,
                    server=not args.no_server, screenshots=args.screenshots, dpi=args.dpi)
        run.show()
        failure = run_failure(run)
        print(f"demo FAILED: {failure}" if failure else
              f"demo passed: the movie played to its end and the program exited with 0 (log file {run.log_file_win})")
        return 1 if failure else 0
    finally:
        h.close()


if __name__ == "__main__":
    sys.exit(main())
