#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or when a file the native build
compiles includes a Windows header.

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

Every C and C++ file counts, whatever its suffix (.hpp, .inc, ...), and every form of include: quotes,
angle brackets, paths through "..". An include is read the way the compiler finds it: beside the file for
quotes, then in src/.

The pure libraries (`velvin_library(<name> PURE ...)`) also build natively, without Windows. Which sources
those are is read from the build files of src/ as the host build sees them (WIN32 false), so the Windows
halves a pure library selects under `if(WIN32)` (localfile_win32.cpp, threads_win32.cpp) are left out.
Those sources, and every project header they include, may include no Windows header except under
`#ifdef _WIN32` (or `#if defined(_WIN32)`, or the `#else` of `#ifndef _WIN32`).
Usage: scripts/check-layers.py [ROOT]
"""
import dataclasses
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
# C and C++ sources and headers by any common suffix, resource scripts, and templates of either.
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".h++", ".inc", ".inl",
                   ".ipp", ".tcc", ".tpp", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*(?:"([^"]+)"|<([^>]+)>)')
CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)")
WINDOWS_MACRO = r"(?:_WIN32|_WIN64)"
IS_WINDOWS = re.compile(rf"^(?:defined\s*\(\s*{WINDOWS_MACRO}\s*\)|defined\s+{WINDOWS_MACRO}|{WINDOWS_MACRO})$")
# The Windows SDK's headers the code may reach for; any other system header named win*.h is one too.
WINDOWS_HEADERS = {
    "accctrl.h", "aclapi.h", "bcrypt.h", "combaseapi.h", "commctrl.h", "commdlg.h", "dbghelp.h", "direct.h",
    "dwmapi.h", "io.h", "iphlpapi.h", "knownfolders.h", "lm.h", "mmsystem.h", "ntstatus.h", "oaidl.h",
    "objbase.h", "objidl.h", "ocidl.h", "ole2.h", "oleauto.h", "olectl.h", "oleidl.h", "process.h",
    "propidl.h", "psapi.h", "rpc.h", "sddl.h", "servprov.h", "shellapi.h", "shlobj.h", "shlwapi.h",
    "shobjidl.h", "softpub.h", "strsafe.h", "tchar.h", "tlhelp32.h", "unknwn.h", "userenv.h", "uxtheme.h",
    "versionhelpers.h", "wtsapi32.h",
}


def layer_of(relative: str) -> str | None:
    """The layer of a path below src/ (or the host library's folder), longest match first."""
    for layer in sorted(MAY_INCLUDE, key=len, reverse=True):
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    return None


def is_source(path: pathlib.Path) -> bool:
    name = path.name.lower().removesuffix(".in")
    return path.is_file() and name.endswith(SOURCE_SUFFIXES)


def is_windows_header(target: str) -> bool:
    name = target.replace("\\", "/").rsplit("/", 1)[-1].lower()
    return name in WINDOWS_HEADERS or (name.startswith("win") and name.endswith(".h"))


@dataclasses.dataclass
class Include:
    number: int
    target: str
    quoted: bool
    windows_only: bool  # under #ifdef _WIN32 or the like

    def shown(self) -> str:
        return f'"{self.target}"' if self.quoted else f"<{self.target}>"


def branch_kind(directive: str, condition: str) -> str:
    """Which builds see the lines after `#if`, `#ifdef` or `#ifndef`: "windows" (exactly when _WIN32 is
    defined), "windows and more" (`_WIN32 && ...`), "host" (exactly when it is not) or "both"."""
    condition = re.sub(r"/\*.*?\*/|//.*", "", condition).strip()
    if directive == "ifdef":
        return "windows" if re.fullmatch(WINDOWS_MACRO, condition) else "both"
    if directive == "ifndef":
        return "host" if re.fullmatch(WINDOWS_MACRO, condition) else "both"
    negated = condition.startswith("!")
    test = condition[1:].strip() if negated else condition
    if test.startswith("(") and test.endswith(")"):
        test = test[1:-1].strip()
    if IS_WINDOWS.match(test):
        return "host" if negated else "windows"
    first = condition.split("&&", 1)[0].strip()
    if "&&" in condition and not first.startswith("!") and IS_WINDOWS.match(first):
        return "windows and more"
    return "both"


def includes_of(path: pathlib.Path) -> list[Include]:
    """The file's includes, each marked when only a Windows build sees it (under `#ifdef _WIN32` and the
    like)."""
    found = []
    groups = []  # per open #if: [kind of the current branch, kinds of the earlier branches]
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        conditional = CONDITIONAL.match(line)
        if conditional:
            directive, condition = conditional.groups()
            if directive in ("if", "ifdef", "ifndef"):
                groups.append([branch_kind(directive, condition), []])
            elif groups and directive in ("elif", "else"):
                earlier = groups[-1][1] + [groups[-1][0]]
                # After an exact `!_WIN32` branch only Windows is left, after an exact `_WIN32` only the host.
                if "host" in earlier:
                    kind = "windows"
                elif "windows" in earlier:
                    kind = "host"
                else:
                    kind = branch_kind("if", condition) if directive == "elif" else "both"
                groups[-1] = [kind, earlier]
            elif groups and directive == "endif":
                groups.pop()
            continue
        match = INCLUDE.match(line)
        if match:
            quoted = match.group(1) is not None
            target = match.group(1) if quoted else match.group(2)
            windows_only = any(kind.startswith("windows") for kind, _ in groups)
            found.append(Include(number, target, quoted, windows_only))
    return found


class Tree:
    def __init__(self, root: pathlib.Path):
        self.root = root.resolve()
        self.src = self.root / "src"
        self.flashhost = self.root / "flashhost"

    def relative(self, path: pathlib.Path) -> str | None:
        """The path as the map names it (below src/, or flashhost/...), None outside both."""
        path = path.resolve()
        if path.is_relative_to(self.src):
            return path.relative_to(self.src).as_posix()
        if path.is_relative_to(self.flashhost):
            return "flashhost/" + path.relative_to(self.flashhost).as_posix()
        return None

    def sources(self) -> list[pathlib.Path]:
        return sorted(p for folder in (self.src, self.flashhost) if folder.is_dir()
                      for p in folder.rglob("*") if is_source(p))

    def resolve(self, path: pathlib.Path, include: Include) -> pathlib.Path | None:
        """The project file the compiler would take for the include, if any: beside the including file for
        quotes, then src/ (and the host library's own folder for its files)."""
        folders = [path.parent] if include.quoted else []
        folders.append(self.src)
        if path.resolve().is_relative_to(self.flashhost):
            folders.append(self.flashhost)
        for folder in folders:
            candidate = folder / include.target
            if candidate.is_file() and self.relative(candidate) is not None:
                return candidate.resolve()
        return None

    def target_layer(self, path: pathlib.Path, include: Include) -> tuple[bool, str | None, str]:
        """Whether the include is of the project, its layer, and the name the map knows it by."""
        found = self.resolve(path, include)
        if found is not None:
            relative = self.relative(found)
            return True, layer_of(relative), relative
        target = include.target.replace("\\", "/")
        if target.startswith(GENERATED):
            return False, None, target
        # Not on disk: a project path by its first folder (the compiler would fail on it, the map first).
        if include.quoted and ("/" in target or target.startswith(".")):
            return True, layer_of(target), target
        first = target.split("/", 1)[0]
        if "/" in target and any(layer.split("/", 1)[0] == first for layer in MAY_INCLUDE):
            return True, layer_of(target), target
        return False, None, target


def layer_problems(tree: Tree, files: list[pathlib.Path]) -> list[str]:
    problems = []
    for path in files:
        relative = tree.relative(path)
        own = layer_of(relative)
        if own is None:
            problems.append(f"{relative}: in no layer of the map")
            continue
        for include in includes_of(path):
            project, other, name = tree.target_layer(path, include)
            if not project:
                continue
            if other is None:
                problems.append(f"{relative}:{include.number}: includes {include.shown()}, which is in no layer "
                                "of the map")
            elif other != own and other not in MAY_INCLUDE[own]:
                allowed = ", ".join(sorted(MAY_INCLUDE[own])) or "no other layer"
                problems.append(f"{relative}:{include.number}: {own} includes {include.shown()} of {other}, a "
                                f"layer it may not use (it may use {allowed})")
    return problems


# --- Which files the native build compiles: the build files of src/ evaluated with WIN32 false. ---

def cmake_commands(text: str) -> list[tuple[str, list[str], int]]:
    """The commands of a CMake file: name, arguments (quotes removed, parentheses kept as words), line."""
    commands = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "#":
            bracket = text.startswith("#[[", i)
            end = text.find("]]" if bracket else "\n", i)
            i = n if end < 0 else end + (2 if bracket else 0)
            continue
        name = re.match(r"[A-Za-z_][A-Za-z0-9_]*", text[i:])
        if not name:
            i += 1
            continue
        line = text.count("\n", 0, i) + 1
        i += name.end()
        while i < n and text[i] in " \t":
            i += 1
        if i >= n or text[i] != "(":
            continue
        i += 1
        args, depth = [], 0
        while i < n:
            c = text[i]
            if c.isspace():
                i += 1
            elif c == "#":
                i = text.find("\n", i) if "\n" in text[i:] else n
            elif c == '"':
                j, value = i + 1, []
                while j < n and text[j] != '"':
                    if text[j] == "\\" and j + 1 < n:
                        j += 1
                    value.append(text[j])
                    j += 1
                args.append("".join(value))
                i = j + 1
            elif c == "(":
                depth += 1
                args.append("(")
                i += 1
            elif c == ")":
                i += 1
                if depth == 0:
                    break
                depth -= 1
                args.append(")")
            else:
                word = re.match(r'[^\s()#"]+', text[i:]).group(0)
                args.append(word)
                i += len(word)
        commands.append((name.group(0).lower(), args, line))
    return commands


def expand(args: list[str], variables: dict[str, list[str]]) -> list[str]:
    """Arguments with ${name} replaced, lists split at ';' (unknown names stay as they are)."""
    out = []
    for arg in args:
        whole = re.fullmatch(r"\$\{(\w+)\}", arg)
        if whole and whole.group(1) in variables:
            out.extend(variables[whole.group(1)])
            continue
        value = re.sub(r"\$\{(\w+)\}", lambda m: ";".join(variables.get(m.group(1), [m.group(0)])), arg)
        out.extend(part for part in value.split(";") if part)
    return out


def host_condition(args: list[str]) -> bool | None:
    """An `if` condition with WIN32 false: True, False, or None when it depends on anything else."""
    if args == ["WIN32"]:
        return False
    if args == ["NOT", "WIN32"]:
        return True
    return None


class NativeBuild:
    """The sources of the pure libraries that the host build compiles."""

    def __init__(self, tree: Tree):
        self.tree = tree
        self.sources: dict[pathlib.Path, str] = {}  # source -> its library
        self.libraries = 0
        self.problems: list[str] = []
        top = tree.src / "CMakeLists.txt"
        if not top.is_file():
            self.problems.append("src/CMakeLists.txt: missing, so no file is known to build natively")
            return
        self.evaluate(tree.src, {})
        if not self.libraries:
            self.problems.append("src/CMakeLists.txt: no velvin_library(... PURE ...) found, so no file is "
                                 "known to build natively")

    def evaluate(self, folder: pathlib.Path, variables: dict[str, list[str]]) -> None:
        build_file = folder / "CMakeLists.txt"
        shown = build_file.relative_to(self.tree.root).as_posix()
        if not build_file.is_file():
            self.problems.append(f"{shown}: missing, though a build file adds its folder")
            return
        # Per open if(): the state of the current branch (True, False, None: either), and the states of the
        # earlier branches. A branch that may run is followed, so unknown conditions check more, not less.
        branches: list[tuple[bool | None, list[bool | None]]] = []
        for name, args, line in cmake_commands(build_file.read_text(encoding="utf-8")):
            if name == "if":
                branches.append((host_condition(args), []))
                continue
            if name in ("elseif", "else") and branches:
                state, earlier = branches[-1]
                earlier = earlier + [state]
                if True in earlier:
                    state = False
                elif name == "else":
                    state = None if None in earlier else True
                else:
                    state = host_condition(args)
                    state = None if state is True and None in earlier else state
                branches[-1] = (state, earlier)
                continue
            if name == "endif" and branches:
                branches.pop()
                continue
            if any(state is False for state, _ in branches):
                continue
            if name == "return" and all(state is True for state, _ in branches):
                return
            if name == "set" and args:
                variables[args[0]] = expand(args[1:], variables)
            elif name == "add_subdirectory" and args:
                sub = expand(args[:1], variables)[0]
                if "${" not in sub and not pathlib.PurePath(sub).is_absolute():
                    self.evaluate(folder / sub, dict(variables))
            elif name == "velvin_library" and "PURE" in args[1:]:
                self.add_library(folder, shown, line, expand(args, variables))

    def add_library(self, folder: pathlib.Path, shown: str, line: int, args: list[str]) -> None:
        library = args[0]
        self.libraries += 1
        keywords = {"PURE", "SOURCES", "DEPS"}
        start = args.index("SOURCES") + 1 if "SOURCES" in args else len(args)
        sources = []
        for arg in args[start:]:
            if arg in keywords:
                break
            sources.append(arg)
        for source in sources:
            path = folder / source
            if "${" in source or "$<" in source:
                self.problems.append(f"{shown}:{line}: cannot tell the source {source} of the PURE library "
                                     f"{library}")
            elif not path.is_file():
                self.problems.append(f"{shown}:{line}: the PURE library {library} lists {source}, which does "
                                     "not exist")
            else:
                self.sources[path.resolve()] = library


def native_problems(tree: Tree, build: NativeBuild) -> list[str]:
    """Windows headers the host build would meet: in the pure libraries' sources and everything they
    include outside the Windows-only branches."""
    reason: dict[pathlib.Path, str] = {}
    pending = []
    for source, library in sorted(build.sources.items()):
        reason[source] = f"a source of the PURE library {library}"
        pending.append(source)
    problems = []
    while pending:
        path = pending.pop(0)
        relative = tree.relative(path)
        for include in includes_of(path):
            if include.windows_only:
                continue
            found = tree.resolve(path, include)
            if found is not None:
                if found not in reason:
                    reason[found] = f"included by {relative}, {reason[path]}"
                    pending.append(found)
            elif is_windows_header(include.target):
                problems.append(f"{relative}:{include.number}: includes {include.shown()}, a Windows header, but "
                                f"the native build compiles this file ({reason[path]}); put the Windows part in "
                                "a source the build selects under if(WIN32), or under #ifdef _WIN32")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    tree = Tree(root)
    files = tree.sources()
    build = NativeBuild(tree)
    problems = layer_problems(tree, files) + build.problems + native_problems(tree, build)
    for problem in problems:
        print(problem)
    print(f"layers: {len(files)} files ({len(build.sources)} of pure libraries built natively), "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
