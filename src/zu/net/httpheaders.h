#pragma once
// Response headers in arrival order; names compare without regard to ASCII case.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zu::net {

class HttpHeaders {
public:
    // Parses the raw header block (status line first, lines ending in CR LF or LF).
    static HttpHeaders parse(std::string_view raw);

    void add(std::string name, std::string value);
    // The first value of `name`, trimmed.
    std::optional<std::string> find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& all() const noexcept { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace zu::net
