// Quoting as Windows' own parser reads it back (CommandLineToArgvW).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "win32/wide.h"
#include "zu/net/commandline.h"

namespace {

std::vector<std::string> split(const std::string& line) {
    int argc = 0;
    // The pointer array and its strings are one block, so a single LocalFree releases them, after
    // the copies are made.
    wchar_t** argv = CommandLineToArgvW(win32::widen(line).c_str(), &argc);
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.push_back(win32::narrow(argv[i]));
    LocalFree(argv);
    return out;
}

TEST(CommandLine, WindowsReadsEveryArgumentBackUnchanged) {
    std::vector<std::string> args = {"-install", "", " ", "two words", "\"", "say \"hi\"", "end\\", "dir with\\",
                                     "a\\\\b", "a\\\"b", "\\\\\"", "C:\\Program Files\\x\\", "\t", "ü ß", "x\"y z\\\\"};
    // The second path has spaces, so the program name needs quoting too.
    for (std::string program : {"C:\\temp\\~tabc123.tmp", "C:\\Documents and Settings\\u\\~tq3xk0a.tmp"}) {
        std::vector<std::string> expected = {program};
        expected.insert(expected.end(), args.begin(), args.end());
        EXPECT_EQ(split(zu::net::buildCommandLine(program, args)), expected);
    }
}

}  // namespace
