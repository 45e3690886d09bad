/*
 * Turns a raw response header block into name and value pairs and looks values up by name. Parsing
 * cuts the block through views, and strings are made only for the trimmed pieces. Lookup scans in
 * arrival order, so repeated names are all kept but the first one wins.
 */
#include "zu/net/httpheaders.h"

namespace zu::net {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

HttpHeaders HttpHeaders::parse(std::string_view raw) {
    HttpHeaders headers;
    bool first = true;
    while (!raw.empty()) {
        size_t end = raw.find('\n');
        std::string_view line = raw.substr(0, end);
        // Without a final LF the remainder is the last line, and emptying raw ends the loop.
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        if (first) {  // the status line
            first = false;
            continue;
        }
        line = trim(line);
        if (line.empty()) continue;
        // Only the first colon splits, so "X: a:80" gives "X" and "a:80"; a line without a colon
        // is dropped.
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        headers.add(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return headers;
}

void HttpHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

std::optional<std::string> HttpHeaders::find(std::string_view name) const {
    for (const auto& [key, value] : fields_)
        if (equalsIgnoreCase(key, name)) return value;
    return std::nullopt;
}

}  // namespace zu::net
