#include "zu/config/configwriter.h"

#include <string_view>

#include "base/exception.h"
#include "zu/config/configparser.h"

namespace zu::config {

namespace {

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool hasBlankEnds(std::string_view text) { return trimBlanks(text).size() != text.size(); }

// What the reader would not give back: a line break splits the line, blanks at the ends are trimmed,
// "=" in a key moves the split, a leading "[" or "#" makes a header or a comment.
void checkKey(const std::string& key) {
    if (hasLineBreak(key) || hasBlankEnds(key) || key.find('=') != std::string::npos ||
        (!key.empty() && (key.front() == '[' || key.front() == '#')))
        throw zu::IllegalArgumentException("Cannot write the key " + key + ": it would not read back");
}

void checkValue(const std::string& key, std::string_view value) {
    if (hasLineBreak(value) || hasBlankEnds(value))
        throw zu::IllegalArgumentException("Cannot write the value of " + key + ": it would not read back");
}

// The header reader skips "[" and spaces from the front and "]" and spaces from the back (never the
// name's first character), so those must not be at the name's ends.
void checkSectionName(const std::string& name) {
    bool readsBack = !name.empty() && !hasLineBreak(name) && name.front() != '[' && name.front() != ' ' &&
                     (name.size() == 1 || (name.back() != ']' && name.back() != ' '));
    if (!readsBack)
        throw zu::IllegalArgumentException("Cannot write the section name " + name + ": it would not read back");
}

void writeLine(std::string& out, const std::string& key, std::string_view value) {
    checkKey(key);
    checkValue(key, value);
    out += key;
    out += " = ";
    out += value;
    out += '\n';
}

void writeSection(std::string& out, const Config& section, size_t level) {
    section.forEach([&](const std::string& key, const std::shared_ptr<ConfigBase>& node) {
        if (auto* child = dynamic_cast<const Config*>(node.get())) {
            checkSectionName(key);
            out.append(level + 1, '[');
            out += key;
            out.append(level + 1, ']');
            out += '\n';
            writeSection(out, *child, level + 1);
        } else if (auto* text = dynamic_cast<const ConfigText*>(node.get())) {
            writeLine(out, key, text->value());
        } else if (auto* flag = dynamic_cast<const ConfigBool*>(node.get())) {
            writeLine(out, key, flag->value() ? "true" : "false");
        } else if (auto* number = dynamic_cast<const ConfigInt*>(node.get())) {
            writeLine(out, key, std::to_string(number->value()));
        } else {
            throw zu::IllegalArgumentException("Cannot write the entry " + key + ": unknown node type");
        }
        return 0;
    });
}

}  // namespace

std::string serialize(const Config& root) {
    std::string out;
    writeSection(out, root, 0);
    return out;
}

}  // namespace zu::config
