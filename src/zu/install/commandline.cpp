/*
 * Converts between command text and argument lists, in both directions, with no state kept between
 * calls. buildCommandLine sends the first element through quoteProgram and the rest through
 * quoteArgument, because a program name and its arguments are quoted by different rules.
 */
#include "zu/install/commandline.h"

#include "zu/exception.h"
#include "zu/net/commandline.h"

namespace zu::install {
namespace {

bool isSplitBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> splitCommand(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : text) {
        // A quote only flips the state, so it may open in mid-argument: `a"b c"d` gives `ab cd`. A
        // quote left open makes the rest of the text, blanks included, one argument.
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && isSplitBlank(c)) {
            if (inArgument) out.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // argument.
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument) out.push_back(std::move(current));
    return out;
}

std::string quoteArgument(std::string_view argument) { return zu::net::quoteArgument(argument); }

std::string quoteProgram(std::string_view program) {
    if (program.find('"') != std::string_view::npos)
        throw IllegalArgumentException("Program name holds a double quote: " + std::string(program));
    // An empty name must still become `""`, or the first argument would be read as the program.
    if (!program.empty() && program.find_first_of(" \t") == std::string_view::npos)
        return std::string(program);
    return "\"" + std::string(program) + "\"";
}

std::string buildCommandLine(const std::vector<std::string>& arguments) {
    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) out.push_back(' ');
        out += i == 0 ? quoteProgram(arguments[i]) : quoteArgument(arguments[i]);
    }
    return out;
}

std::string trimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace zu::install
