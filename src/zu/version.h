#pragma once
// A dotted version text with the installer's comparison rule: parts compare as text, and only the
// trailing parts of the longer version are read as numbers ("1.0" equals "1.0.0", "1.10" is older than "1.9").
#include <string>
#include <string_view>
#include <vector>

namespace zu {

class Version {
public:
    explicit Version(std::string text);

    const std::vector<std::string>& parts() const noexcept { return parts_; }
    const std::string& text() const noexcept { return text_; }

    bool equals(std::string_view other) const { return compare(other) == 0; }
    bool equals(const Version& other) const { return compare(other) == 0; }
    // Negative when this version is older, 0 when equal, positive when newer; only the sign counts.
    int compare(std::string_view other) const;
    int compare(const Version& other) const { return compare(other.text()); }

    // Cut at every "." with nothing trimmed; the empty text is one empty part.
    static std::vector<std::string> split(std::string_view text);
    // The number a trailing part stands for: blanks and signs skipped, 0x/0b/0o radix prefixes,
    // digits up to the first non-digit; no digits is 0. Saturates instead of overflowing.
    static long long integerValue(std::string_view part) noexcept;

private:
    std::string text_;
    std::vector<std::string> parts_;
};

}  // namespace zu
