/*
 * Escapes the text in one pass, byte by byte, so a character of several UTF-8 bytes becomes
 * several escapes.
 */
#include "zu/search/queryencoding.h"

namespace zu::search {

namespace {

bool keepsAsIs(unsigned char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
        case ';':
        case '/':
        case '?':
        case ':':
        case '@':
        case '&':
        case '=':
        case '+':
        case '$':
        case ',':
        // A text that already holds "%20" passes through unchanged.
        case '%': return true;
        default: return false;
    }
}

}  // namespace

std::string encodeQuery(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Plain char may be signed: a byte from 0x80 up would then be negative and index outside
        // the hex table.
        auto c = static_cast<unsigned char>(ch);
        if (keepsAsIs(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace zu::search
