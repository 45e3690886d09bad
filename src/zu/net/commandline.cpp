#include "zu/net/commandline.h"

namespace zu::net {

// The rules of CommandLineToArgvW: inside quotes, 2n backslashes before a quote are n backslashes and
// the quote ends the quoting; 2n+1 backslashes before a quote are n backslashes and a literal quote;
// backslashes elsewhere are literal.
std::string quoteArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// The program name is read differently (quotes only group, backslashes are literal), and a path holds
// no quote, so it is only wrapped in quotes when it has blanks.
std::string buildCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line;
    if (program.find_first_of(" \t") != std::string_view::npos)
        line = "\"" + std::string(program) + "\"";
    else
        line = std::string(program);
    for (const auto& argument : arguments) {
        line += ' ';
        line += quoteArgument(argument);
    }
    return line;
}

}  // namespace zu::net
