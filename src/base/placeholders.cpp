/*
 * Fills a log format in one pass from left to right, copying plain text and replacing each
 * placeholder, and gives up with nullopt at the first thing it cannot accept.
 */
#include "base/placeholders.h"

namespace zu {

std::optional<std::string> fillPlaceholders(std::string_view format, std::span<const std::string> arguments) {
    std::string out;
    std::size_t next = 0;  // the argument "{}" takes
    bool automatic = false;
    bool manual = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}') {
            // A closing brace met here belongs to no placeholder, so it must be doubled.
            if (i + 1 >= format.size() || format[i + 1] != '}') return std::nullopt;
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 >= format.size()) return std::nullopt;
        if (format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        auto isDigit = [&](std::size_t at) { return at < format.size() && format[at] >= '0' && format[at] <= '9'; };
        std::size_t index = 0;
        std::size_t end = i + 1;
        const bool numbered = isDigit(end);
        if (numbered) {
            if (format[end] == '0' && isDigit(end + 1)) return std::nullopt;  // no leading zeros
            for (; isDigit(end); ++end) {
                index = index * 10 + static_cast<std::size_t>(format[end] - '0');
                // Tested after each digit so a long number cannot overflow: with two arguments,
                // "{25}" passes at 2 and is refused at 25. An index equal to the count is refused
                // further down.
                if (index > arguments.size()) return std::nullopt;
            }
        }
        if (end + 1 < format.size() && format[end] == ':' && format[end + 1] == '}') ++end;  // empty specification
        if (end >= format.size() || format[end] != '}') return std::nullopt;
        if (numbered) {
            manual = true;
        } else {
            automatic = true;
            index = next++;
        }
        // "{} {0}" is refused at its second placeholder, whatever the arguments.
        if ((automatic && manual) || index >= arguments.size()) return std::nullopt;
        out += arguments[index];
        // Leaves i on the closing brace; the loop's increment steps past it.
        i = end;
    }
    return out;
}

}  // namespace zu
