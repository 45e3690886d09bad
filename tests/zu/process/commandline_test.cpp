// Command texts and Windows command lines: the text rules (also natively), and on Windows the round
// trip through Windows' own parser (CommandLineToArgvW).
#include "zu/process/commandline.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "win32/wide.h"
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.h"

namespace {

using zu::process::buildCommandLine;
using zu::process::quoteArgument;
using zu::process::quoteProgram;
using zu::process::splitCommand;
using Words = std::vector<std::string>;

// Quotes group text and are dropped from the word, also in its middle: x"y z"w is the one word "xy
// zw". A pair of quotes with nothing between them still makes an empty word, while an empty or
// blank text makes no word.
TEST(SplitCommand, BreaksAtRunsOfBlanksAndKeepsQuotedPartsWhole) {
    struct Case {
        std::string text;
        Words words;
    } cases[] = {
        {"C:\\Temp\\ZEV\\Installer.exe install viewer a b -lang en",
         {"C:\\Temp\\ZEV\\Installer.exe", "install", "viewer", "a", "b", "-lang", "en"}},
        {"  a \t\r\n b  ", {"a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -k \"two words\"", {"C:\\Program Files\\x.exe", "-k", "two words"}},
        {"a \"\" b", {"a", "", "b"}},
        {"x\"y z\"w", {"xy zw"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitCommand(c.text), c.words) << c.text;
}

TEST(QuoteArgument, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"plain", "plain"},
        {"-install", "-install"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"a b\\", "\"a b\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"back\\\\\"q", "\"back\\\\\\\\\\\"q\""},
        {"/c:install /l /q", "\"/c:install /l /q\""},
        {"a\\b", "a\\b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteArgument(c.argument), c.quoted) << c.argument;
}

// The program follows other rules than the arguments, because Windows reads the first word without
// treating backslashes as escapes. It is put in quotes when it holds a blank or a tab, and its
// backslashes are never doubled.
TEST(BuildCommandLine, ProgramKeepsItsBackslashesAndArgumentsAreQuoted) {
    struct Case {
        std::string program;
        Words arguments;
        std::string line;
    } cases[] = {
        {"C:\\Temp\\ZEV\\Installer.exe",
         {"install", "viewer", "-lang", "en"},
         "C:\\Temp\\ZEV\\Installer.exe install viewer -lang en"},
        {"C:\\Documents and Settings\\Temp\\ZEV\\Installer.exe",
         {"install", ""},
         "\"C:\\Documents and Settings\\Temp\\ZEV\\Installer.exe\" install \"\""},
        {"C:\\t\\~tabc.tmp", {}, "C:\\t\\~tabc.tmp"},
        {"C:\\a b\\~tabc.tmp", {"-install"}, "\"C:\\a b\\~tabc.tmp\" -install"},
        {"C:\\dir\\", {"x"}, "C:\\dir\\ x"},
        {"C:\\a\tb\\p.exe", {}, "\"C:\\a\tb\\p.exe\""},  // a tab splits as a blank does
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildCommandLine(c.program, c.arguments), c.line) << c.program;
}

// Within the first word of a command line a double quote cannot be escaped; it would end the name
// early and turn the rest into something else. The name is therefore refused with or without
// arguments, while an empty name is accepted and written as a pair of quotes.
TEST(BuildCommandLine, AProgramNameHoldingADoubleQuoteIsRefused) {
    EXPECT_THROW(buildCommandLine("a\"b.exe", {}), zu::IllegalArgumentException);
    EXPECT_THROW(buildCommandLine("C:\\x\"\\p.exe", {"install"}), zu::IllegalArgumentException);
    EXPECT_THROW(quoteProgram("\""), zu::IllegalArgumentException);
    EXPECT_EQ(quoteProgram(""), "\"\"");
}

#ifdef _WIN32
// Splits a line with Windows' own parser. A failed call gives an empty list, which cannot equal
// the expected words below, since those hold at least the program.
Words windowsSplit(const std::string& line) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(win32::widen(line).c_str(), &argc);
    Words out;
    if (!argv) return out;
    for (int i = 0; i < argc; ++i)
        out.push_back(win32::narrow(argv[i]));
    // The pointers and their texts are one allocation, so this single call frees them all; the
    // words must be copied out before it.
    LocalFree(argv);
    return out;
}

// Proves the quoting by its effect instead of its spelling: each program is combined with each
// argument list, and the parser has to give back the same words, including empty ones, lone
// quotes, trailing backslashes and UTF-8 text.
TEST(CommandLine, CommandLineToArgvWReadsEveryArgumentBackUnchanged) {
    const std::vector<Words> argumentLists{
        {"install", "viewer"},
        {"a b", ""},
        {"-install", "", " ", "two words", "\"", "say \"hi\"", "end\\", "dir with\\", "a\\\\b", "a\\\"b", "\\\\\"",
         "C:\\Program Files\\x\\", "\t", "\xC3\xBC \xC3\x9F", "x\"y z\\\\"},
        {"\"", "\\", "\\\"", "a\\\\", "a\\\\\"b", "trailing\\", "two words\\"},
        {"\t", "x\ty", "-k", "d\xC3\xA9j\xC3\xA0 vu", "\\\\server\\share\\"},
    };
    for (std::string program : {"C:\\Temp\\ZEV\\Installer.exe", "C:\\Documents and Settings\\x\\Installer.exe",
                                "C:\\temp\\~tabc123.tmp", "p.exe"}) {
        for (const Words& arguments : argumentLists) {
            // The program comes back as the first word, so its separate quoting rules are tested
            // along with the arguments.
            Words expected{program};
            expected.insert(expected.end(), arguments.begin(), arguments.end());
            std::string line = buildCommandLine(program, arguments);
            EXPECT_EQ(windowsSplit(line), expected) << line;
        }
    }
}
#endif

}  // namespace
