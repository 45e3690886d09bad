#pragma once
// A Windows command line whose pieces CommandLineToArgvW (and the C runtime) read back unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace zu::net {

// Quotes one argument only when it needs it (empty, blanks or quotes), doubling backslashes that
// precede a quote or the closing quote.
std::string quoteArgument(std::string_view argument);

// The program path followed by the arguments, each quoted as needed, separated by one space.
std::string buildCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace zu::net
