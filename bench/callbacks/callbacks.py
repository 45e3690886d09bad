#!/usr/bin/env python3
"""Progress callbacks end to end: the real program runs DoInstall with the stand-in installer printing LINES
lines; the movie waits for "OnComplete" and for every "OnProgress" (LINES lines and the final empty one).
While it runs, the transcript is watched from outside: the rate is the lines between the first and the last
"OnProgress" divided by the time between their arrival. Every line must arrive once and in order.

  callbacks.py --config ... --core-content DIR --commondir DIR --redistributable EXE [--lines N] [--runs R]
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
    args = parser.parse_args()
    args.case = "callbacks"
    h = e2e.Harness(args.config)
    st = install_e2e.Setup(args, h)
    rates, failures = [], 0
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
        expected = [f"Line {i}" for i in range(1, args.lines + 1)] + [""]
        for i in range(args.runs):
            arrivals = []
            run = h.run("bench_callbacks", "\n".join(movie) + "\n", timeout=900,
                        extra_env={"WINEDEBUG": args.winedebug}, during=watch(args.lines, arrivals))
            progress = install_e2e.texts(run, "OnProgress")
            ok = progress == expected and install_e2e.texts(run, "OnComplete") == ["Installed"]
            if not ok:
                failures += 1
                wrong = next((n for n, (a, b) in enumerate(zip(progress, expected)) if a != b), None)
                print(f"run {i + 1}: {len(progress)} progress lines, expected {len(expected)}; "
                      f"first difference at {wrong}", flush=True)
                continue
            seconds = arrivals[-1] - arrivals[0]
            rate = args.lines / seconds if seconds > 0 else float("inf")
            rates.append(rate)
            print(f"run {i + 1}: {args.lines} lines in {seconds:.3f} s, {rate:.0f} lines/s, "
                  f"every line once and in order", flush=True)
    finally:
        st.close()
        h.close()
    if rates:
        print(f"median: {statistics.median(rates):.0f} lines/s over {len(rates)} runs "
              f"(min {min(rates):.0f}, max {max(rates):.0f})")
    return 1 if failures or not rates else 0


if __name__ == "__main__":
    sys.exit(main())
