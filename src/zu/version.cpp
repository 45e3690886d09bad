/*
 * Splits a version into parts once, at construction, and compares it with another text part by
 * part. The first shared part that differs decides; if none does, the extra parts of the longer
 * version are read as numbers, and one non-zero value makes that version the newer.
 */
#include "zu/version.h"

#include <limits>

namespace zu {

namespace {

int digitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Above every radix in use, so integerValue stops at this character.
    return 99;
}

// Text order of two parts: unsigned bytes, a proper prefix is smaller.
int compareParts(std::string_view a, std::string_view b) noexcept {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool anyNonzero(const std::vector<std::string>& parts, size_t from) noexcept {
    for (size_t i = from; i < parts.size(); ++i)
        if (Version::integerValue(parts[i]) != 0) return true;
    return false;
}

}  // namespace

// text_ is declared before parts_ and so is filled before split reads it; the order of the
// declarations matters.
Version::Version(std::string text) : text_(std::move(text)), parts_(split(text_)) {}

std::vector<std::string> Version::split(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, dot - start));
        // May equal the text's length: "1." then yields a last, empty part.
        start = dot + 1;
    }
}

long long Version::integerValue(std::string_view part) noexcept {
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t'))
        ++i;
    bool negative = false;
    while (i < part.size() && (part[i] == '-' || part[i] == '+'))
        negative = part[i++] == '-';
    int radix = 10;
    // A lone "0" is left to the digit loop. "0x1f" gives 31, while "010" only loses its zero and
    // gives 10, not an octal 8.
    if (part.size() - i > 1 && part[i] == '0') {
        ++i;
        char c = part[i];
        if (c == 'x' || c == 'X')
            radix = 16;
        else if (c == 'b' || c == 'B')
            radix = 2;
        else if (c == 'o' || c == 'O')
            radix = 8;
        if (radix != 10) ++i;
    }
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long value = 0;
    for (; i < part.size(); ++i) {
        int d = digitValue(part[i]);
        if (d >= radix) break;
        // Tested before multiplying, since signed overflow is undefined. Once at the limit the
        // value stays there, and its negation still fits.
        value = value > (limit - d) / radix ? limit : value * radix + d;
    }
    return negative ? -value : value;
}

int Version::compare(std::string_view other) const {
    const std::vector<std::string> theirs = split(other);
    size_t common = parts_.size() < theirs.size() ? parts_.size() : theirs.size();
    for (size_t i = 0; i < common; ++i)
        if (int c = compareParts(parts_[i], theirs[i]); c != 0) return c;
    // "1.0" is older than "1.0.1", but equals "1.0.beta" because "beta" reads as 0.
    if (parts_.size() < theirs.size()) return anyNonzero(theirs, common) ? -1 : 0;
    if (parts_.size() > theirs.size()) return anyNonzero(parts_, common) ? 1 : 0;
    return 0;
}

}  // namespace zu
