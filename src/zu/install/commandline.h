#pragma once
// Command texts and Windows command lines for child programs. Pure text rules, no Windows calls.
#include <string>
#include <string_view>
#include <vector>

namespace zu::install {

// Splits a command text into arguments at runs of blanks (space, tab, CR, LF). A part in double
// quotes belongs to one argument and loses its quotes, so `"a b"` is one argument and `""` an empty one.
std::vector<std::string> splitCommand(std::string_view text);

// One argument quoted so that CommandLineToArgvW (and the C runtime) reads it back unchanged:
// enclosed in quotes when empty or holding blanks or quotes, inner quotes escaped with a backslash,
// and backslashes doubled where they precede a quote or the closing quote.
std::string quoteArgument(std::string_view argument);

// The program's own name follows simpler rules (no backslash escapes): quoted only when it holds
// blanks. A name that holds a double quote cannot be written and raises IllegalArgumentException.
std::string quoteProgram(std::string_view program);

// The full command line: program, then each argument, joined with single spaces.
std::string buildCommandLine(const std::vector<std::string>& arguments);

// Removes spaces, tabs, CR, LF, form feeds and vertical tabs at both ends.
std::string trimBlanks(std::string_view text);

}  // namespace zu::install
