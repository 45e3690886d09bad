#!/usr/bin/env python3
"""Progress callbacks end to end: the real program runs DoInstall with the stand-in installer printing LINES
lines; the movie waits for "OnComplete" and for every "OnProgress" (LINES lines and the final empty one).
While it runs, the transcript is watched from outside: the rate is the lines between the first and the last
"OnProgress" divided by the time between their arrival. Every line must arrive once and in order.

With --reference, each run of the program is followed by one of the reference program (bench/callbacks/
reference.cpp: the same child, the same host library, control and watcher, nothing but the unavoidable
work per line), measured the same way; the summary gives both medians and their ratio, and ends with one
line "report|progress callbacks, N lines (wine64)|ours|reference|ratio|runs|spread".

  callbacks.py --config ... --core-content DIR --commondir DIR --redistributable EXE [--lines N] [--runs R]
               [--reference EXE --host DLL --child EXE]
"""
import argparse
import statistics
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "tests" / "e2e" / "install"))
import e2e  # noqa: E402
import install_e2e  # noqa: E402
from install_e2e import invoke, obj, s  # noqa: E402

MARK = b'callback <invoke name="OnProgress"'


def watch(lines, arrivals):
    """Follows the transcript until LINES + 1 progress callbacks were seen (or 10 minutes passed)."""
    def during(work):
        path = work / "transcript.txt"
        seen, offset, tail = 0, 0, b""
        deadline = time.monotonic() + 600
        while seen < lines + 1 and time.monotonic() < deadline:
            if path.exists():
                with open(path, "rb") as f:
                    f.seek(offset)
                    chunk = f.read()
                now = time.monotonic()
                offset += len(chunk)
                data = tail + chunk
                cut = data.rfind(b"\n") + 1
                count = data[:cut].count(MARK)
                tail = data[cut:]
                if count:
                    if seen == 0:
                        arrivals.append(now)
                    seen += count
                    if seen >= lines + 1:
                        arrivals.append(now)
            time.sleep(0.002)
    return during


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--config", "--core-content", "--commondir", "--redistributable"):
        parser.add_argument(name, required=True)
    parser.add_argument("--lines", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--writes", choices=("bufferedlines", "lines"), default="bufferedlines",
                        help="the stand-in's output: 64 KiB writes, or one write per line")
    # No debug channel by default: the log lines cost what they cost without a debugger listening.
    parser.add_argument("--winedebug", default="-all")
    parser.add_argument("--reference", help="the reference program (also needs --host and --child)")
    parser.add_argument("--host", help="the host library the reference loads")
    parser.add_argument("--child", help="the installer program the reference runs")
    args = parser.parse_args()
    if args.reference and not (args.host and args.child):
        parser.error("--reference needs --host and --child")
    args.case = "callbacks"
    h = e2e.Harness(args.config)
    st = install_e2e.Setup(args, h)
    rates, reference_rates, failures = [], [], 0
    expected = [f"Line {i}" for i in range(1, args.lines + 1)] + [""]

    def measure(label, i, exe, movie_text, extra_env, complete):
        """One run; its rate, or None when a line was lost, doubled or out of order."""
        arrivals = []
        program = h.config["installer"]
        h.config["installer"] = exe or program
        try:
            run = h.run(f"bench_callbacks_{label}", movie_text, timeout=900, server=exe is None,
                        extra_env={"WINEDEBUG": args.winedebug, **extra_env}, during=watch(args.lines, arrivals))
        finally:
            h.config["installer"] = program
        progress = install_e2e.texts(run, "OnProgress")
        ok = progress == expected and len(arrivals) == 2
        if complete:
            ok = ok and install_e2e.texts(run, "OnComplete") == ["Installed"]
        if not ok:
            wrong = next((n for n, (a, b) in enumerate(zip(progress, expected)) if a != b), None)
            print(f"run {i + 1} {label}: {len(progress)} progress lines, expected {len(expected)}; "
                  f"first difference at {wrong}", flush=True)
            return None
        seconds = arrivals[-1] - arrivals[0]
        rate = args.lines / seconds if seconds > 0 else float("inf")
        print(f"run {i + 1} {label}: {args.lines} lines in {seconds:.3f} s, {rate:.0f} lines/s, "
              f"every line once and in order", flush=True)
        return rate

    try:
        st.dotnet(True)
        # The installer's output is buffered, as a C program's standard output into a pipe is: what is
        # measured is the program's relay, not a write per line in the child.
        st.script(f"{args.writes} {args.lines} Line\n")
        movie = ["transcript %VELVIN_TRANSCRIPT%",
                 "call " + invoke("install.DoInstall", s("viewer"), obj()),
                 "wait OnComplete 600000",
                 f"calls OnProgress {args.lines + 1} 600000",
                 "fscommand quit"]
        reference_env = {}
        if args.reference:
            # The reference loads its movie from a file: its first call starts the child.
            movie_file = st.work / "reference-movie.swf"
            start = '<invoke name="start" returntype="xml"><arguments></arguments></invoke>'
            movie_file.write_text(f"{e2e.MOVIE_SIGNATURE}transcript %VELVIN_TRANSCRIPT%\ncall {start}\n",
                                  encoding="utf-8")
            reference_env = {"VELVIN_REFERENCE_HOST": e2e.win_path(Path(args.host)),
                             "VELVIN_REFERENCE_MOVIE": e2e.win_path(movie_file),
                             "VELVIN_REFERENCE_CHILD": e2e.win_path(Path(args.child))}
        for i in range(args.runs):
            rate = measure("ours", i, None, "\n".join(movie) + "\n", {}, True)
            if rate is None:
                failures += 1
            else:
                rates.append(rate)
            if args.reference:
                rate = measure("reference", i, args.reference, None, reference_env, False)
                if rate is None:
                    failures += 1
                else:
                    reference_rates.append(rate)
    finally:
        st.close()
        h.close()

    def summary(values):
        return f"{statistics.median(values):.0f} lines/s over {len(values)} runs (min {min(values):.0f}, max {max(values):.0f})"

    if rates:
        print(f"median: {summary(rates)}")
    if args.reference and reference_rates:
        print(f"reference median: {summary(reference_rates)}")
    if args.reference and rates and reference_rates:
        ours, ref = statistics.median(rates), statistics.median(reference_rates)
        print(f"ratio: {ours / ref:.2f} of the reference's rate")
        print(f"report|progress callbacks, {args.lines} lines (wine64)|{ours:.0f} lines/s|{ref:.0f} lines/s "
              f"(minimal relay program)|{ours / ref:.2f}x|{min(len(rates), len(reference_rates))}|"
              f"ours {min(rates):.0f} to {max(rates):.0f} lines/s")
    return 1 if failures or not rates or (args.reference and not reference_rates) else 0

if __name__ == "__main__":
    sys.exit(main())
