#pragma once
// Command texts and Windows command lines for the programs we start. Pure text rules, no Windows calls:
// what is built here, CommandLineToArgvW (and the C runtime) reads back unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace zu::process {

// Splits a command text into arguments at runs of blanks (space, tab, CR, LF). A part in double
// quotes belongs to one argument and loses its quotes, so `"a b"` is one argument and `""` an empty one.
std::vector<std::string> splitCommand(std::string_view text);

// One argument, enclosed in quotes when empty or holding blanks or quotes; inner quotes escaped with a
// backslash, and backslashes doubled where they precede a quote or the closing quote.
std::string quoteArgument(std::string_view argument);

// The program's own name follows simpler rules (quotes only group, backslashes are literal): quoted
// only when empty or holding blanks. A name that holds a double quote cannot be written and raises
// zu::IllegalArgumentException.
std::string quoteProgram(std::string_view program);

// The program, then each argument quoted as needed, joined with single spaces.
std::string buildCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace zu::process
