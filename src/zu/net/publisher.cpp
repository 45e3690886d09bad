/*
 * Parses a list of accepted signers and checks a signing certificate's identity against it. The
 * constructor sorts entries into thumbprints, normalised once to upper-case hex, and name pins;
 * accepts then tries the thumbprints first and the name pins after them. One match is enough, and
 * an empty list accepts nobody.
 */
#include "zu/net/publisher.h"

#include <cctype>

namespace zu::net {
namespace {

// The casts matter: std::isspace is undefined for negative values, which a plain char can hold for
// non-ASCII bytes. The result is a view into the caller's text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The entry's hex digits in upper case when it is a SHA-256 or SHA-1 thumbprint, else empty.
std::string thumbprintOf(std::string_view entry) {
    std::string digits;
    for (char c : entry) {
        if (c == ' ' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Two hex digits per byte: 64 for the 32 bytes of SHA-256, 40 for the 20 bytes of SHA-1.
    return digits.size() == 64 || digits.size() == 40 ? digits : std::string();
}

// The length of `pinned` picks the digest to compare. `pinned` must already be normalised and
// non-empty; an unreadable thumbprint of the signer becomes empty and so cannot equal it.
bool sameThumbprint(const std::string& pinned, std::string_view sha256, std::string_view sha1) {
    return pinned == thumbprintOf(pinned.size() == 64 ? sha256 : sha1);
}

}  // namespace

Publisher::Publisher(std::string kind, std::string_view entries) : kind_(std::move(kind)) {
    while (!entries.empty()) {
        const std::size_t cut = entries.find(';');
        const std::string_view entry = trimmed(entries.substr(0, cut));
        // Without a further ";" the view becomes empty, which ends the loop after this entry.
        entries = cut == std::string_view::npos ? std::string_view() : entries.substr(cut + 1);
        if (entry.empty()) continue;
        std::string thumbprint = thumbprintOf(entry);
        // Thumbprints are tried first, so an entry with any other digit count is read as a name.
        if (!thumbprint.empty()) {
            thumbprints_.push_back(std::move(thumbprint));
            continue;
        }
        NamePin pin;
        std::string_view rest = entry;
        const std::size_t bar = rest.find('|');
        pin.name = trimmed(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        while (!rest.empty()) {
            const std::size_t next = rest.find('|');
            const std::string_view field = trimmed(rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
            if (field.substr(0, 2) == "O=") {
                pin.organization = trimmed(field.substr(2));
            } else if (field.substr(0, 3) == "CA=") {
                const std::string_view issuer = trimmed(field.substr(3));
                std::string issuerThumbprint = thumbprintOf(issuer);
                pin.issuerIsThumbprint = !issuerThumbprint.empty();
                pin.issuer = pin.issuerIsThumbprint ? std::move(issuerThumbprint) : std::string(issuer);
            } else {
                // A field this build does not know would be a pin silently not checked: nothing matches it.
                pin.name.clear();
                // Leaves only the field loop; the cleared name then makes the check below drop the
                // whole entry.
                break;
            }
        }
        if (!pin.name.empty()) names_.push_back(std::move(pin));
    }
}

bool Publisher::accepts(const SignerIdentity& signer) const {
    for (const std::string& expected : thumbprints_)
        if (sameThumbprint(expected, signer.sha256, signer.sha1)) return true;
    if (signer.name.empty()) return false;
    for (const NamePin& pin : names_) {
        if (pin.name != signer.name) continue;
        // A mismatch moves on to the next pin instead of refusing, because several pins may share
        // a name and differ in organization or issuer.
        if (!pin.organization.empty() && pin.organization != signer.organization) continue;
        if (!pin.issuer.empty()) {
            const bool issuerMatches = pin.issuerIsThumbprint
                                           ? sameThumbprint(pin.issuer, signer.issuerSha256, signer.issuerSha1)
                                           : pin.issuer == signer.issuerName;
            if (!issuerMatches) continue;
        }
        return true;
    }
    return false;
}

}  // namespace zu::net
