#include "zu/config/plainname.h"

#include "base/exception.h"

namespace zu::config {

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

}  // namespace

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || isControl(c)) return false;
    return true;
}

void requirePlainName(std::string_view name) {
    if (isPlainName(name)) return;
    // The name goes into the log, where a NUL or a line break would cut or split the line.
    std::string shown(name);
    for (char& c : shown)
        if (isControl(c)) c = '?';
    throw zu::IllegalArgumentException("Not a plain name: " + shown);
}

}  // namespace zu::config
