/*
 * Turns the script text into the list of steps the player runs, and picks the function name out of
 * a call request. parseMovieScript cuts the text into lines, cleans each one and hands it to
 * parseStep, which chooses the step kind by keyword and splits the arguments with splitFirst.
 * Errors travel as a false result with the text in `error`, filled by fail(), and the first one
 * ends the parsing. invokeName stands apart from this and searches the request as plain text.
 */
#include "moviescript.h"

#include <utility>

namespace flashhost {
namespace {

// Also removes the carriage return that a CRLF file leaves at the end of each line, which would
// otherwise become part of a path or name.
void trimRight(Text& s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == '\r' || s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    s.resize(n);
}

// Splits "keyword rest": the keyword ends at the first space or tab; the rest keeps its inner spacing.
void splitFirst(const Text& line, Text& head, Text& rest) {
    // The line must not begin with a blank, or the head would come out empty. Callers pass text
    // already stripped on the left.
    size_t end = line.findFirstOf(" \t");
    head = line.part(0, end);
    rest.clear();
    if (end == Text::npos) return;
    size_t begin = line.findFirstNotOf(" \t", end);
    if (begin != Text::npos) rest = line.part(begin);
}

// Calls `each` with the pieces between separators, as std::getline yields them: an empty last piece is
// not one. Stops when `each` returns false.
template <typename Each>
bool forEachPiece(const Text& text, char separator, Each each) {
    size_t begin = 0;
    // Empty pieces in the middle are passed on, which keeps line counting right: "a\n\nb" gives
    // three pieces, "a\n" only one.
    while (begin < text.size()) {
        size_t end = text.find(separator, begin);
        if (end == Text::npos) end = text.size();
        if (!each(text.part(begin, end - begin))) return false;
        begin = end + 1;
    }
    return true;
}

// Returns false in every case, so a caller can report and leave in one statement.
bool fail(Text& error, int line, const Text& what) {
    error = Text("movie line ");
    error.appendNumber(line).append(": ").append(what);
    return false;
}

// A decimal number filling the whole text, optionally negative, that fits 64 bits.
bool parseNumber(const Text& text, int64_t& value) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    bool negative = i == 1;
    // Refuses both an empty text and a lone minus sign.
    if (i == text.size()) return false;
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, so the product cannot overflow. With 922337203685477580 read
        // so far, a next digit 7 gives exactly the positive limit and passes, while 8 lowers the
        // bound to 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negated while still unsigned, because 2^63 has no positive signed form to negate.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool number(const Text& text, int line, int64_t& value, Text& error) {
    if (!parseNumber(text, value)) return fail(error, line, join("not a number: ", text));
    return true;
}

bool mouseKeys(const Text& spec, int line, int64_t& keys, Text& error) {
    keys = 0;
    // No keys is a valid choice and gives 0.
    if (spec.empty() || spec == "none") return true;
    return forEachPiece(spec, '+', [&](const Text& part) {
        if (part == "left")
            keys |= kMouseLeft;
        else if (part == "right")
            keys |= kMouseRight;
        else if (part == "shift")
            keys |= kMouseShift;
        else if (part == "ctrl")
            keys |= kMouseControl;
        else
            return fail(error, line, join("unknown mouse key: ", part));
        return true;
    });
}

// One script line, without its leading blanks, into `step`.
bool parseStep(const Text& line, int lineNo, Step& step, Text& error) {
    Text keyword, rest;
    splitFirst(line, keyword, rest);
    step.line = lineNo;
    Text a, b;
    if (keyword == "transcript") {
        if (rest.empty()) return fail(error, lineNo, "transcript needs a path");
        step.kind = StepKind::Transcript;
        step.text = rest;
    } else if (keyword == "call") {
        if (rest.empty()) return fail(error, lineNo, "call needs a request");
        step.kind = StepKind::Call;
        step.text = rest;
    } else if (keyword == "fscommand") {
        if (rest.empty()) return fail(error, lineNo, "fscommand needs a command");
        step.kind = StepKind::FSCommand;
        // "fscommand quit now please" gives the name "quit" and the text "now please"; without
        // arguments the text stays empty.
        splitFirst(rest, step.name, step.text);
    } else if (keyword == "wait") {
        // `a` takes everything after the name, so extra words make it fail as a number: "wait f
        // 500 x" is refused for "500 x".
        splitFirst(rest, step.name, a);
        if (step.name.empty() || a.empty())
            return fail(error, lineNo, "wait needs a function name and a time limit in ms");
        step.kind = StepKind::Wait;
        return number(a, lineNo, step.number, error);
    } else if (keyword == "calls") {
        Text counts, limit;
        splitFirst(rest, step.name, counts);
        splitFirst(counts, a, limit);
        if (step.name.empty() || a.empty() || limit.empty())
            return fail(error, lineNo, "calls needs a function name, a number of calls and a time limit in ms");
        step.kind = StepKind::Calls;
        // In "calls f 3 5000", 3 goes to `count` and 5000 to `number`, the time limit. The second
        // is parsed only if the first is good, so the error names the first bad value.
        return number(a, lineNo, step.count, error) && number(limit, lineNo, step.number, error);
    } else if (keyword == "answer") {
        // The reply text may be empty, and it keeps its inner spacing.
        splitFirst(rest, step.name, step.text);
        if (step.name.empty()) return fail(error, lineNo, "answer needs a function name");
        step.kind = StepKind::Answer;
    } else if (keyword == "pause") {
        step.kind = StepKind::Pause;
        // A missing time fails here as not a number. A negative one is accepted, and the player
        // then does not pause.
        return number(rest, lineNo, step.number, error);
    } else if (keyword == "cursor" || keyword == "mouse") {
        splitFirst(rest, a, b);
        Text c;
        // As the parser has always split it: b is both the line and the head, so nothing after y reaches c.
        splitFirst(b, b, c);
        if (a.empty() || b.empty()) return fail(error, lineNo, join(keyword, " needs x and y"));
        int64_t x = 0, y = 0;
        if (!number(a, lineNo, x, error) || !number(b, lineNo, y, error)) return false;
        step.x = static_cast<int>(x);
        step.y = static_cast<int>(y);
        if (keyword == "cursor") {
            step.kind = StepKind::Cursor;
            if (!c.empty()) return fail(error, lineNo, "cursor takes x and y only");
        } else {
            step.kind = StepKind::Mouse;
            return mouseKeys(c, lineNo, step.number, error);
        }
    } else if (keyword == "press" || keyword == "release" || keyword == "lbuttonup" || keyword == "close" ||
               keyword == "altf4" || keyword == "window" || keyword == "closeitem") {
        if (!rest.empty()) return fail(error, lineNo, join(keyword, " takes no argument"));
        // The enclosing condition admits just these seven keywords, so the last branch can only be
        // closeitem.
        step.kind = keyword == "press"       ? StepKind::Press
                    : keyword == "release"   ? StepKind::Release
                    : keyword == "lbuttonup" ? StepKind::LButtonUp
                    : keyword == "close"     ? StepKind::Close
                    : keyword == "altf4"     ? StepKind::AltF4
                    : keyword == "window"    ? StepKind::Window
                                             : StepKind::CloseItem;
    } else if (keyword == "note") {
        step.kind = StepKind::Note;
        step.text = rest;
    } else {
        return fail(error, lineNo, join("unknown step: ", keyword));
    }
    return true;
}

}  // namespace

// On failure `steps` still holds the steps of the lines before the bad one, so the caller must
// look at the result before using the list.
bool parseMovieScript(const Text& text, List<Step>& steps, Text& error) {
    int lineNo = 0;
    return forEachPiece(text, '\n', [&](Text line) {
        // Counted before blank and comment lines are skipped, so an error shows the line number an
        // editor would.
        ++lineNo;
        trimRight(line);
        // A UTF-8 byte order mark would otherwise become part of the first keyword and make it
        // unknown.
        if (lineNo == 1 && line.startsWith("\xEF\xBB\xBF")) line.erasePrefix(3);
        size_t first = line.findFirstNotOf(" \t");
        // A '#' starts a comment only as the first non-blank character; later in a line it is
        // ordinary text.
        if (first == Text::npos || line[first] == '#') return true;
        line.erasePrefix(first);
        Step step;
        if (!parseStep(line, lineNo, step, error)) return false;
        steps.push(std::move(step));
        return true;
    });
}

Text invokeName(const Text& request) {
    size_t invoke = request.find("<invoke");
    if (invoke == Text::npos) return Text();
    size_t close = request.find('>', invoke);
    size_t attr = request.find(" name=\"", invoke);
    // A name attribute found beyond the tag's closing bracket belongs to some later element, not
    // to the call.
    if (attr == Text::npos || (close != Text::npos && attr > close)) return Text();
    // Skips the seven characters of the search text, from the leading space to the opening quote.
    attr += 7;
    size_t end = request.find('"', attr);
    if (end == Text::npos) return Text();
    return request.part(attr, end - attr);
}

}  // namespace flashhost
