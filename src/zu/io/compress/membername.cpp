/*
 * Splits a member name at both separators, checks each remaining segment, and gathers the accepted
 * ones into a MemberPath. The first broken rule throws, so a returned path has passed them all.
 * Nothing here touches the disk or keeps state between calls.
 */
#include "zu/io/compress/membername.h"

#include <array>

namespace zu::io::compress {

namespace {

[[noreturn]] void refuse(std::string_view name, std::string_view rule) {
    throw UnsafeMemberNameException("Unsafe member name " + std::string(name) + ": " + std::string(rule));
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Needs a non-empty segment, because it reads the last character; checkMemberName skips the empty
// ones first.
void checkSegment(std::string_view name, std::string_view segment) {
    if (segment == "..") refuse(name, "a segment leads upwards");
    for (char ch : segment) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be taken for
        // control characters.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) refuse(name, "control character");
        switch (ch) {
            case ':': refuse(name, "a drive or an alternate data stream");
            case '<':
            case '>':
            case '"':
            case '|':
            case '?':
            case '*': refuse(name, "a character Windows does not allow in file names");
            default: break;
        }
    }
    char last = segment.back();
    // Also catches names made of dots alone, such as "...", which the test for ".." lets through.
    if (last == '.' || last == ' ') refuse(name, "a segment ends with a dot or a space");
    if (isReservedDeviceName(segment)) refuse(name, "a reserved device name");
}

}  // namespace

std::string MemberPath::join(char separator) const {
    std::string out;
    for (const auto& s : segments) {
        if (!out.empty()) out += separator;
        out += s;
    }
    return out;
}

bool isReservedDeviceName(std::string_view segment) {
    // Windows looks at the part before the first dot, ignoring trailing spaces there ("NUL .txt").
    std::string_view base = segment.substr(0, segment.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kPlain = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (auto reserved : kPlain)
        if (equalsIgnoreCase(base, reserved)) return true;
    // The rest after the three letters is one byte for a digit or two for a superscript, so "COM1"
    // matches but "COM10" and "COM" do not.
    if (base.size() >= 4 &&
        (equalsIgnoreCase(base.substr(0, 3), "com") || equalsIgnoreCase(base.substr(0, 3), "lpt"))) {
        std::string_view digit = base.substr(3);
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
        // Superscript one, two and three in UTF-8 also name the ports.
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
    }
    return false;
}

MemberPath checkMemberName(std::string_view name) {
    if (name.empty()) refuse(name, "empty");
    // Tested on the raw name, since the loop drops empty segments and would turn "/a" into a
    // harmless-looking "a".
    if (name.front() == '/' || name.front() == '\\') refuse(name, "an absolute path or a share");

    MemberPath path;
    std::size_t start = 0;
    // Reaching name.size() is allowed, so a trailing separator gives one last empty segment.
    // "a/./b/" yields "a", ".", "b" and "", of which "a" and "b" are kept and folder becomes true.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            checkSegment(name, segment);
            path.segments.emplace_back(segment);
        }
        start = end + 1;
    }
    // Names such as "." or "./" get this far with nothing kept.
    if (path.segments.empty()) refuse(name, "no file name");
    path.folder = name.back() == '/' || name.back() == '\\';
    return path;
}

}  // namespace zu::io::compress
