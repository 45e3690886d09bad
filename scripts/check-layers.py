#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first, and what each may include besides itself (the same map is drawn in the README):
  base            exceptions, logging, number texts, locks: the standard library only
  abi             the host library's entry points, shared by the program and the library
  win32           RAII for Windows objects, security, files
  value           the script value
  external        the movie's call codec: XML and script values as text
  ui              native windows and controls
  zu              configuration, downloads, packages, installers, applications
  external/proxy  script calls dispatched to application objects
  vantor          the script namespaces the movie calls
  installer       the program: start-up, windows, the bootstrap
  flashhost       the host library
Headers the build generates ("velvin/...") hold build settings and may be included anywhere.
Usage: scripts/check-layers.py [ROOT]
"""
import pathlib
import re
import sys

MAY_INCLUDE = {
    "base": set(),
    "abi": set(),
    "win32": {"base"},
    "value": {"base"},
    "external": {"base", "value"},
    "ui": {"base", "win32"},
    "zu": {"base", "win32", "value"},
    "external/proxy": {"base", "value", "external", "zu"},
    "vantor": {"base", "win32", "value", "external", "external/proxy", "zu"},
    "installer": {"base", "abi", "win32", "value", "external", "ui", "zu", "external/proxy", "vantor"},
    "flashhost": {"abi", "win32"},
}
GENERATED = "velvin/"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative: str) -> str | None:
    """The layer of a path below src/ (or the host library's folder), longest match first."""
    for layer in sorted(MAY_INCLUDE, key=len, reverse=True):
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    sources = [(p, p.relative_to(root / "src").as_posix()) for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".h")]
    sources += [(p, "flashhost/" + p.relative_to(root / "flashhost").as_posix())
                for p in (root / "flashhost").rglob("*") if p.suffix in (".cpp", ".h")]
    problems = []
    for path, relative in sorted(sources):
        own = layer_of(relative)
        if own is None:
            problems.append(f"{relative}: in no layer of the map")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target or target.startswith(GENERATED):
                continue  # beside the file, or a build setting
            other = layer_of(target)
            if other is None:
                problems.append(f"{relative}:{number}: includes {target}, which is in no layer of the map")
            elif other != own and other not in MAY_INCLUDE[own]:
                problems.append(f"{relative}:{number}: {own} includes {target} of {other}, a layer above it")
    for problem in problems:
        print(problem)
    print(f"layers: {len(sources)} files, {len(problems)} includes against the map")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
