/*
 * Splits command text into arguments and joins arguments into a command line by scanning
 * characters. buildCommandLine writes the program through quoteProgram and the rest through
 * quoteArgument, as the two follow different quoting rules. splitCommand does not reverse this: it
 * takes backslashes literally, while quoteArgument escapes with them.
 */
#include "zu/process/commandline.h"

#include "base/exception.h"

namespace zu::process {
namespace {

bool isSplitBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> splitCommand(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    // Tells an empty argument from none: a pair of quotes sets it without adding a character,
    // while a run of blanks leaves it false.
    bool inArgument = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && isSplitBlank(c)) {
            if (inArgument) out.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    // The last argument has no blank after it to push it; an unclosed quote also ends here.
    if (inArgument) out.push_back(std::move(current));
    return out;
}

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
        // One backslash before a quote becomes 1 * 2 + 1 = 3, then the quote; before another
        // character it stays one.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string quoteProgram(std::string_view program) {
    if (program.find('"') != std::string_view::npos)
        throw IllegalArgumentException("Program name holds a double quote: " + std::string(program));
    if (!program.empty() && program.find_first_of(" \t") == std::string_view::npos) return std::string(program);
    return "\"" + std::string(program) + "\"";
}

std::string buildCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line = quoteProgram(program);
    for (const auto& argument : arguments) {
        line += ' ';
        line += quoteArgument(argument);
    }
    return line;
}

}  // namespace zu::process
