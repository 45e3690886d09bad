#pragma once
// The proxy the user chose for one address in the Internet Options: an auto-configuration script, automatic
// detection, or a fixed proxy with its bypass list. Where none of them applies the request keeps its
// session's own proxy (WinHTTP's automatic proxy, or the machine's WinHTTP default).
#include <string>

namespace zu::net {

struct ProxyRoute {
    enum class Kind {
        SessionDefault,  // nothing the user set applies
        Direct,          // the user's script answered DIRECT
        Named,           // through `proxy`, except for the hosts in `bypass`
    };
    Kind kind = Kind::SessionDefault;
    std::string proxy;   // as WinHTTP takes it: "host:port", a list, or "http=host:port;https=..."
    std::string bypass;  // ";"-separated host patterns; "<local>" is every name without a dot
};

// `session` is a WinHTTP session handle, used to run the auto-configuration script. Automatic detection
// is tried only when `detect` is set: a session with WinHTTP's automatic proxy already detects by itself.
// Never fails: a script that cannot be fetched or run falls back to the fixed proxy, then to the default.
ProxyRoute userProxyFor(void* session, const std::string& url, bool detect);

}  // namespace zu::net
