/*
 * Checks path text handling against fixed tables, and the choice of a Python file against real
 * files in a temporary folder. Normalized paths come out with forward slashes and their letter
 * case and non-ASCII text unchanged.
 */
#include "zu/config/zupath.h"

#include <gtest/gtest.h>

#include "support/testfiles.h"

using namespace zu::config;

namespace {

// A ".." removes the segment before it. In "a/../../x" the first one cancels "a" and the second
// has nothing left to cancel, so it stays: "../x". Below a root, as in "/../x" or "C:/..", the
// surplus ".." is dropped.
TEST(ZuPath, NormalizePath) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Documents and Settings\\All Users\\Application Data\\zev\\static",
         "C:/Documents and Settings/All Users/Application Data/zev/static"},
        {"C:\\a\\.\\b\\..\\c", "C:/a/c"},
        {"./x", "x"},
        {"././x/./y", "x/y"},
        {"a/b/../../c", "c"},
        {"../x", "../x"},
        {"a/../../x", "../x"},
        {"C:/..", "C:/"},
        {"/../x", "/x"},
        {"C:/a//b/", "C:/a/b"},
        {"\\\\server\\share\\..\\x", "//server/x"},
        {"C:/Mixed CASE/Ünï", "C:/Mixed CASE/Ünï"},
        {"a/b..c/.d", "a/b..c/.d"},
        {".", "."},
        {"a/..", "."},
        {"", ""},
        {"C:", "C:"},
        {"zev/config/desktopdata.cfg", "zev/config/desktopdata.cfg"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizePath(in), out) << in;
}

TEST(ZuPath, JoinPath) {
    EXPECT_EQ(joinPath("", "zev"), "zev");
    EXPECT_EQ(joinPath("C:/ProgramData", "zev"), "C:/ProgramData/zev");
    // A base that already ends in a slash gets no second one.
    EXPECT_EQ(joinPath("C:/", "zev"), "C:/zev");
    EXPECT_EQ(joinPath("", {"zev", "config", "desktopdata.cfg"}), "zev/config/desktopdata.cfg");
    EXPECT_EQ(joinPath("C:/x", {"viewer", "config", "appdata.cfg"}), "C:/x/viewer/config/appdata.cfg");
}

TEST(ZuPath, GetPythonFile) {
    test::TempFolder folder{test::kNonAsciiLabel};
    std::string present = folder.file("present.py");
    test::writeFile(present, "print 1\n");
    EXPECT_EQ(GetPythonFile(present), present);
    std::string absent = folder.file("installer.py");
    // The ".pyc" name is the answer even while no such file exists.
    EXPECT_EQ(GetPythonFile(absent), folder.file("installer.pyc"));
    test::writeFile(folder.file("installer.pyc"), "compiled");
    EXPECT_EQ(GetPythonFile(absent), folder.file("installer.pyc"));
    // Only a dot in the last segment starts an extension, so ".v2" stays and ".pyc" is appended.
    EXPECT_EQ(GetPythonFile("dir.v2/script"), "dir.v2/script.pyc");
}

}  // namespace
