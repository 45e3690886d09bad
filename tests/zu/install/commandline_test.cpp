/*
 * Checks both directions of command line handling: splitting a text into words, and quoting words
 * into a line that a Windows program splits back into the same arguments. Trimming blanks is
 * checked apart from these.
 */
#include "zu/install/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu/exception.h"

namespace {

using zu::install::buildCommandLine;
using zu::install::quoteArgument;
using zu::install::splitCommand;
using zu::install::trimBlanks;
using Words = std::vector<std::string>;

// Quotes group text without ending a word, so x"y z"w is the single word "xy zw". A pair with
// nothing inside still gives an empty word.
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
    for (const Case& c : cases) EXPECT_EQ(splitCommand(c.text), c.words) << c.text;
}

// Backslashes are doubled only before a quote. In "C:\my dir\" the last one would otherwise escape
// the closing quote; two backslashes before an inner quote become four, plus one for the quote
// itself. Without blanks or quotes, "C:\dir\" stays as it is.
TEST(QuoteArgument, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"back\\\\\"q", "\"back\\\\\\\\\\\"q\""},
        {"/c:install /l /q", "\"/c:install /l /q\""},
        {"a\\b", "a\\b"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(BuildCommandLine, ProgramKeepsItsBackslashesAndArgumentsAreQuoted) {
    EXPECT_EQ(buildCommandLine({"C:\\Temp\\ZEV\\Installer.exe", "install", "viewer", "-lang", "en"}),
              "C:\\Temp\\ZEV\\Installer.exe install viewer -lang en");
    EXPECT_EQ(buildCommandLine({"C:\\Documents and Settings\\Temp\\ZEV\\Installer.exe", "install", ""}),
              "\"C:\\Documents and Settings\\Temp\\ZEV\\Installer.exe\" install \"\"");
    // A quote in the program's name is refused, whereas one in an argument is escaped.
    EXPECT_THROW(buildCommandLine({"a\"b.exe"}), zu::IllegalArgumentException);
}

TEST(TrimBlanks, RemovesTheSixBlankKindsAtBothEnds) {
    // The line break between the two words stays, since only the ends are trimmed.
    EXPECT_EQ(trimBlanks(" \t\r\n\f\vfirst\r\nsecond\r\n\r\n"), "first\r\nsecond");
    EXPECT_EQ(trimBlanks("\r\n\r\n  \r\n"), "");
    EXPECT_EQ(trimBlanks(""), "");
    EXPECT_EQ(trimBlanks("x"), "x");
}

}  // namespace
