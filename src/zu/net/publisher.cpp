#include "zu/net/publisher.h"

#include <cctype>

namespace zu::net {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The entry's hex digits in upper case when it is a SHA-256 thumbprint, else empty.
std::string thumbprintOf(std::string_view entry) {
    std::string digits;
    for (char c : entry) {
        if (c == ' ' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return digits.size() == 64 ? digits : std::string();
}

}  // namespace

Publisher::Publisher(std::string kind, std::string_view entries) : kind_(std::move(kind)) {
    while (!entries.empty()) {
        const std::size_t cut = entries.find(';');
        const std::string_view entry = trimmed(entries.substr(0, cut));
        entries = cut == std::string_view::npos ? std::string_view() : entries.substr(cut + 1);
        if (entry.empty()) continue;
        std::string thumbprint = thumbprintOf(entry);
        if (!thumbprint.empty())
            thumbprints_.push_back(std::move(thumbprint));
        else
            names_.emplace_back(entry);
    }
}

bool Publisher::accepts(std::string_view thumbprint, std::string_view subject) const {
    const std::string given = thumbprintOf(thumbprint);
    if (!given.empty())
        for (const std::string& expected : thumbprints_)
            if (expected == given) return true;
    if (!subject.empty())
        for (const std::string& expected : names_)
            if (expected == subject) return true;
    return false;
}

}  // namespace zu::net
