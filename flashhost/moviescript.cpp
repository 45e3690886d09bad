#include "moviescript.h"

#include <charconv>

namespace flashhost {
namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Splits "keyword rest": the keyword ends at the first space or tab; the rest keeps its inner spacing.
void splitFirst(const std::string& line, std::string& head, std::string& rest) {
    size_t end = line.find_first_of(" \t");
    head = line.substr(0, end);
    rest.clear();
    if (end == std::string::npos) return;
    size_t begin = line.find_first_not_of(" \t", end);
    if (begin != std::string::npos) rest = line.substr(begin);
}

// The pieces between separators, as std::getline yields them: an empty last piece is not one.
std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw MovieScriptError("movie line " + std::to_string(line) + ": " + what);
}

int64_t number(const std::string& text, int line) {
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) fail(line, "not a number: " + text);
    return value;
}

int mouseKeys(const std::string& spec, int line) {
    if (spec.empty() || spec == "none") return 0;
    int keys = 0;
    for (const std::string& part : pieces(spec, '+')) {
        if (part == "left") keys |= kMouseLeft;
        else if (part == "right") keys |= kMouseRight;
        else if (part == "shift") keys |= kMouseShift;
        else if (part == "ctrl") keys |= kMouseControl;
        else fail(line, "unknown mouse key: " + part);
    }
    return keys;
}

}  // namespace

std::vector<Step> parseMovieScript(const std::string& text) {
    std::vector<Step> steps;
    int lineNo = 0;
    for (const std::string& raw : pieces(text, '\n')) {
        ++lineNo;
        std::string line = trimRight(raw);
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        std::string keyword, rest;
        splitFirst(line, keyword, rest);
        Step step{};
        step.line = lineNo;
        std::string a, b;
        if (keyword == "transcript") {
            if (rest.empty()) fail(lineNo, "transcript needs a path");
            step.kind = StepKind::Transcript;
            step.text = rest;
        } else if (keyword == "call") {
            if (rest.empty()) fail(lineNo, "call needs a request");
            step.kind = StepKind::Call;
            step.text = rest;
        } else if (keyword == "fscommand") {
            if (rest.empty()) fail(lineNo, "fscommand needs a command");
            step.kind = StepKind::FSCommand;
            splitFirst(rest, step.name, step.text);
        } else if (keyword == "wait") {
            splitFirst(rest, step.name, a);
            if (step.name.empty() || a.empty()) fail(lineNo, "wait needs a function name and a time limit in ms");
            step.kind = StepKind::Wait;
            step.number = number(a, lineNo);
        } else if (keyword == "calls") {
            std::string counts, limit;
            splitFirst(rest, step.name, counts);
            splitFirst(counts, a, limit);
            if (step.name.empty() || a.empty() || limit.empty())
                fail(lineNo, "calls needs a function name, a number of calls and a time limit in ms");
            step.kind = StepKind::Calls;
            step.count = number(a, lineNo);
            step.number = number(limit, lineNo);
        } else if (keyword == "answer") {
            splitFirst(rest, step.name, step.text);
            if (step.name.empty()) fail(lineNo, "answer needs a function name");
            step.kind = StepKind::Answer;
        } else if (keyword == "pause") {
            step.kind = StepKind::Pause;
            step.number = number(rest, lineNo);
        } else if (keyword == "cursor" || keyword == "mouse") {
            splitFirst(rest, a, b);
            std::string c;
            splitFirst(b, b, c);
            if (a.empty() || b.empty()) fail(lineNo, keyword + " needs x and y");
            step.x = static_cast<int>(number(a, lineNo));
            step.y = static_cast<int>(number(b, lineNo));
            if (keyword == "cursor") {
                step.kind = StepKind::Cursor;
                if (!c.empty()) fail(lineNo, "cursor takes x and y only");
            } else {
                step.kind = StepKind::Mouse;
                step.number = mouseKeys(c, lineNo);
            }
        } else if (keyword == "press" || keyword == "release" || keyword == "lbuttonup" || keyword == "close" ||
                   keyword == "altf4" ||
                   keyword == "window" || keyword == "closeitem") {
            if (!rest.empty()) fail(lineNo, keyword + " takes no argument");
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
            fail(lineNo, "unknown step: " + keyword);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::string invokeName(const std::string& request) {
    size_t invoke = request.find("<invoke");
    if (invoke == std::string::npos) return {};
    size_t close = request.find('>', invoke);
    size_t attr = request.find(" name=\"", invoke);
    if (attr == std::string::npos || (close != std::string::npos && attr > close)) return {};
    attr += 7;
    size_t end = request.find('"', attr);
    if (end == std::string::npos) return {};
    return request.substr(attr, end - attr);
}

}  // namespace flashhost
