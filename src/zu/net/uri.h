#pragma once
// An absolute http or https address, split into the parts a request needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace zu::net {

class Uri {
public:
    // Throws zu::IllegalArgumentException for anything but an absolute http(s) address with a host.
    static Uri parse(std::string_view text);

    // The target of a "Location:" header: absolute, scheme-relative ("//host/x"), absolute-path or
    // relative to this address.
    Uri resolve(std::string_view location) const;

    const std::string& text() const noexcept { return text_; }
    const std::string& scheme() const noexcept { return scheme_; }              // "http" or "https"
    const std::string& host() const noexcept { return host_; }                  // without brackets for IPv6
    std::uint16_t port() const noexcept { return port_; }                       // the scheme's default when absent
    const std::string& pathAndQuery() const noexcept { return pathAndQuery_; }  // starts with "/"
    bool isSecure() const noexcept { return scheme_ == "https"; }

private:
    std::string text_;
    std::string scheme_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string pathAndQuery_;
};

// A redirection from `from` to `to` that would leave https for plain http: refused, since the rest of
// the transfer would be open to anyone on the way.
bool isInsecureRedirect(const Uri& from, const Uri& to) noexcept;

}  // namespace zu::net
