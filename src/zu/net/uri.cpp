/*
 * Splits an http or https address into its parts and works out where a redirection leads. parse()
 * checks the text and fills the fields. resolve() joins a location with this address into a full
 * address text and passes it to parse(), so a redirect target meets the same checks as a first
 * address. Dot segments are removed only in resolve(), for targets that take their host from this
 * address.
 */
#include "zu/net/uri.h"

#include <cctype>

#include "base/exception.h"

namespace zu::net {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

[[noreturn]] void invalid(std::string_view text) {
    throw IllegalArgumentException("Invalid URL: " + std::string(text));
}

// Drops "." and ".." segments of an absolute path (query kept aside by the caller).
std::string removeDotSegments(std::string_view path) {
    // Each round takes one segment with its leading slash. "/a/b/../d" builds "/a/b", cuts it back
    // to "/a" at "/..", then appends "/d" for "/a/d".
    std::string out;
    size_t i = 0;
    while (i < path.size()) {
        size_t next = path.find('/', i + 1);
        if (next == std::string_view::npos) next = path.size();
        std::string_view segment = path.substr(i, next - i);  // starts with "/"
        if (segment == "/.") {
            // A final dot segment names a directory, so its slash stays: "/a/." gives "/a/".
            if (next == path.size()) out += '/';
        } else if (segment == "/..") {
            size_t cut = out.rfind('/');
            // At the root there is nothing left to cut, so ".." cannot climb above it.
            out.erase(cut == std::string::npos ? 0 : cut);
            if (next == path.size()) out += '/';
        } else {
            out.append(segment);
        }
        i = next;
    }
    return out.empty() ? "/" : out;
}

}  // namespace

Uri Uri::parse(std::string_view text) {
    Uri uri;
    uri.text_ = std::string(text);
    size_t colon = text.find("://");
    if (colon == std::string_view::npos) invalid(text);
    uri.scheme_ = lower(text.substr(0, colon));
    if (uri.scheme_ != "http" && uri.scheme_ != "https") invalid(text);
    std::string_view rest = text.substr(colon + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
    // User information is dropped before the port is looked for, as it may contain a colon:
    // "u:p@host:81" leaves "host:81".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view portText;
    // An IPv6 address has colons of its own, so the brackets mark its end: "[::1]:8080" gives host
    // "::1" and port 8080.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) invalid(text);
        uri.host_ = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') invalid(text);
            portText = after.substr(1);
        }
    } else {
        size_t portColon = authority.rfind(':');
        uri.host_ = std::string(authority.substr(0, portColon));
        if (portColon != std::string_view::npos) portText = authority.substr(portColon + 1);
    }
    if (uri.host_.empty()) invalid(text);
    uri.port_ = uri.scheme_ == "https" ? 443 : 80;
    if (!portText.empty()) {
        unsigned long port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') invalid(text);
            port = port * 10 + static_cast<unsigned long>(c - '0');
            // Tested at each digit, so the number stays below 655360 and cannot overflow however
            // long the text is.
            if (port > 65535) invalid(text);
        }
        if (port == 0) invalid(text);
        uri.port_ = static_cast<std::uint16_t>(port);
    }
    if (size_t hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
    if (tail.empty() || tail.front() == '?')
        uri.pathAndQuery_ = "/" + std::string(tail);
    else
        uri.pathAndQuery_ = std::string(tail);
    // Spaces and control characters, line breaks among them, would break up the request line. The
    // cast keeps bytes above 0x7F from counting as negative.
    for (char c : uri.pathAndQuery_)
        if (static_cast<unsigned char>(c) <= 0x20) invalid(text);
    return uri;
}

Uri Uri::resolve(std::string_view location) const {
    // The fragment is the client's alone; left in, its "/" and ".." would be taken for path segments.
    location = location.substr(0, location.find('#'));
    // A scheme and ":" make an absolute address, with or without "//" ("g:h" is never a relative path).
    if (size_t colon = location.find(':');
        colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(location.front()))) {
        // A colon after a slash or "?" is no scheme: "a/b:c" stays relative, while "mailto:x" goes
        // to parse() and is refused there.
        bool schemeOnly = true;
        for (char c : location.substr(0, colon))
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') schemeOnly = false;
        if (schemeOnly) return parse(location);
    }
    // host_ has no brackets, so an IPv6 address gets them back; otherwise its colons would be read
    // as a port.
    std::string authority = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    authority += ":" + std::to_string(port_);
    // Must come before the test for a single leading slash, which would take the host for a path.
    if (location.substr(0, 2) == "//") return parse(scheme_ + ":" + std::string(location));
    std::string base = scheme_ + "://" + authority;
    if (!location.empty() && location.front() == '/') {
        std::string_view path = location, query;
        if (size_t q = location.find('?'); q != std::string_view::npos) {
            path = location.substr(0, q);
            query = location.substr(q);
        }
        // The query is kept out of the dot removal, since a "/../" inside it is plain data.
        return parse(base + removeDotSegments(path) + std::string(query));
    }
    std::string current = pathAndQuery_.substr(0, pathAndQuery_.find('?'));
    if (location.empty()) return parse(base + pathAndQuery_);
    if (location.front() == '?') return parse(base + current + std::string(location));
    // Everything up to the last slash: from "/a/b/c", the location "../d" becomes "/a/b/../d" and
    // then "/a/d".
    std::string directory = current.substr(0, current.rfind('/') + 1);
    std::string_view path = location, query;
    if (size_t q = location.find('?'); q != std::string_view::npos) {
        path = location.substr(0, q);
        query = location.substr(q);
    }
    return parse(base + removeDotSegments(directory + std::string(path)) + std::string(query));
}

bool isInsecureRedirect(const Uri& from, const Uri& to) noexcept { return from.isSecure() && !to.isSecure(); }

}  // namespace zu::net
