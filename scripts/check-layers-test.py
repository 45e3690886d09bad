#!/usr/bin/env python3
"""Tests of scripts/check-layers.py: a small tree that keeps the map passes; the same tree with one include
against it fails, naming the file, the line and the include.
Usage: scripts/check-layers-test.py [unittest options]
"""
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = pathlib.Path(__file__).resolve().parent / "check-layers.py"

# A tree that keeps the map, with the cases that look like problems and are not: a pure library's Windows
# half chosen under if(WIN32), a Windows header under #ifdef _WIN32 or the #else of #ifndef _WIN32 in a pure
# file, a non-pure library (after the host build's return()) on Windows headers, includes beside the file.
CLEAN = {
    "src/CMakeLists.txt": """
        # One folder per area.
        add_subdirectory(base)
        add_subdirectory(win32)
        add_subdirectory(zu)
        add_subdirectory(installer)
    """,
    "src/base/CMakeLists.txt": """
        if(WIN32)
          set(base_threads threads_win32.cpp)
        else()
          set(base_threads threads_std.cpp)
        endif()
        velvin_library(base PURE SOURCES logger.cpp ${base_threads})
    """,
    "src/base/logger.h": "#pragma once\n#include <string>\n",
    "src/base/logger.cpp": """
        #include "base/logger.h"
        #include "sync.h"
        #ifdef _WIN32
        #include <windows.h>
        #endif
    """,
    "src/base/sync.h": """
        #pragma once
        #ifndef _WIN32
        #include <mutex>
        #else
        #include <synchapi.h>
        #include <windows.h>
        #endif
        #if defined(_WIN32) && defined(VELVIN_TRACE)
        #include <winbase.h>
        #endif
    """,
    "src/base/threads_std.cpp": "#include <thread>\n",
    "src/base/threads_win32.cpp": "#include <windows.h>\n\n#include \"base/sync.h\"\n",
    "src/win32/CMakeLists.txt": "velvin_library(win32 SOURCES handle.cpp DEPS base)\n",
    "src/win32/handle.h": "#pragma once\n#include <windows.h>\n",
    "src/win32/handle.cpp": "#include \"win32/handle.h\"\n",
    "src/zu/CMakeLists.txt": """
        velvin_library(zu_config PURE
          SOURCES config/config.cpp  # the parser
          DEPS base)
        if(WIN32)
          velvin_library(zu_localfile PURE SOURCES io/localfile_win32.cpp DEPS base win32)
        else()
          velvin_library(zu_localfile PURE SOURCES io/localfile_posix.cpp DEPS base)
        endif()
    """,
    "src/zu/config/config.h": "#pragma once\n#include <string>\n\n#include \"base/logger.h\"\n",
    "src/zu/config/config.cpp": """
        #include "zu/config/config.h"

        #include <vector>

        #include "velvin/hosts.h"
        #ifdef _WIN32
        #include "win32/handle.h"
        #endif
    """,
    "src/zu/io/localfile_posix.cpp": "#include <sys/stat.h>\n",
    "src/zu/io/localfile_win32.cpp": "#include <windows.h>\n\n#include \"win32/handle.h\"\n",
    "src/installer/CMakeLists.txt": """
        velvin_library(installer_settings PURE SOURCES settings.cpp DEPS base)
        if(NOT WIN32)
          return()
        endif()
        velvin_library(installer_core PURE SOURCES program.cpp DEPS zu_config win32)
    """,
    "src/installer/settings.h": "#pragma once\n#include <string>\n",
    "src/installer/settings.cpp": "#include \"installer/settings.h\"\n#include \"zu/config/config.h\"\n",
    "src/installer/program.h": "#pragma once\n#include <windows.h>\n",
    "src/installer/program.cpp": """
        #include "program.h"
        #include "win32/handle.h"
        #include "zu/config/config.h"
    """,
}

# One file changed or added each; what the check must print about it.
BAD = [
    ("angle brackets", "src/zu/config/config.cpp", "#include <installer/settings.h>\n",
     "zu/config/config.cpp:9: zu includes <installer/settings.h> of installer, a layer it may not use"),
    ("no space after include", "src/zu/config/config.cpp", "#include\"installer/settings.h\"\n",
     'zu/config/config.cpp:9: zu includes "installer/settings.h" of installer'),
    ("a path through ..", "src/zu/config/config.cpp", "#include \"../../installer/settings.h\"\n",
     'zu/config/config.cpp:9: zu includes "../../installer/settings.h" of installer'),
    ("a .hpp header", "src/zu/config/table.hpp", "#pragma once\n#include \"installer/settings.h\"\n",
     'zu/config/table.hpp:2: zu includes "installer/settings.h" of installer'),
    ("a .inc file", "src/base/names.inc", "#include \"zu/config/config.h\"\n",
     'base/names.inc:1: base includes "zu/config/config.h" of zu, a layer it may not use (it may use no other '
     "layer)"),
    ("windows.h in a pure source", "src/zu/config/config.cpp", "#include <windows.h>\n",
     "zu/config/config.cpp:9: includes <windows.h>, a Windows header, but the native build compiles this file "
     "(a source of the PURE library zu_config)"),
    ("windows.h in a header a pure source includes", "src/base/logger.h", "#include <Windows.h>\n",
     "base/logger.h:3: includes <Windows.h>, a Windows header, but the native build compiles this file "
     "(included by base/logger.cpp, a source of the PURE library base)"),
    ("a Windows header on the host's side of #ifndef _WIN32", "src/zu/io/localfile_posix.cpp",
     "#if !defined(_WIN32)\n#include <shlobj.h>\n#endif\n",
     "zu/io/localfile_posix.cpp:3: includes <shlobj.h>, a Windows header"),
    ("a Windows header in the #else of `_WIN32 && ...`", "src/base/threads_std.cpp",
     "#if defined(_WIN32) && defined(VELVIN_TRACE)\n#include <winbase.h>\n#else\n#include <winbase.h>\n#endif\n",
     "base/threads_std.cpp:5: includes <winbase.h>, a Windows header"),
    ("a pure source on a Windows-only header", "src/installer/settings.cpp", "#include \"win32/handle.h\"\n",
     'win32/handle.h:2: includes <windows.h>, a Windows header, but the native build compiles this file '
     "(included by installer/settings.cpp, a source of the PURE library installer_settings)"),
    ("a file in no layer", "src/misc/helper.h", "#pragma once\n", "misc/helper.h: in no layer of the map"),
]


def write_tree(root: pathlib.Path, changes: dict[str, str | None]) -> None:
    files = {**CLEAN, **changes}
    for relative, text in files.items():
        if text is None:
            continue
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text).lstrip("\n"), encoding="utf-8")


def run_check(changes: dict[str, str | None]) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as folder:
        write_tree(pathlib.Path(folder), changes)
        return subprocess.run([sys.executable, str(CHECK), folder], capture_output=True, text=True, timeout=60)


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_map_passes(self):
        result = run_check({})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The host build sees five pure sources: not the Windows halves, not what comes after return().
        self.assertIn("(5 of pure libraries built natively), 0 problems", result.stdout)

    def test_each_include_against_the_map_fails_with_where_and_what(self):
        for name, relative, added, message in BAD:
            with self.subTest(name):
                text = textwrap.dedent(CLEAN.get(relative, "")).lstrip("\n") + added
                result = run_check({relative: text})
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(message, result.stdout)
                self.assertIn("1 problems", result.stdout)

    def test_without_the_build_files_no_file_is_taken_for_windows_only(self):
        result = run_check({"src/CMakeLists.txt": None})
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/CMakeLists.txt: missing, so no file is known to build natively", result.stdout)

    def test_a_pure_library_whose_sources_cannot_be_told_fails(self):
        for name, line, message in [
            ("a missing source", "velvin_library(zu_search PURE SOURCES search.cpp)\n",
             "the PURE library zu_search lists search.cpp, which does not exist"),
            ("an unknown variable", "velvin_library(zu_search PURE SOURCES ${search_sources})\n",
             "cannot tell the source ${search_sources} of the PURE library zu_search"),
        ]:
            with self.subTest(name):
                text = textwrap.dedent(CLEAN["src/zu/CMakeLists.txt"]) + line
                result = run_check({"src/zu/CMakeLists.txt": text})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"src/zu/CMakeLists.txt:9: {message}", result.stdout)


if __name__ == "__main__":
    unittest.main()
