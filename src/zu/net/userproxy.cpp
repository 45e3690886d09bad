#include "zu/net/userproxy.h"

#include <windows.h>
#include <winhttp.h>

#include "win32/handle.h"
#include "win32/wide.h"

namespace zu::net {
namespace {

// WinHTTP hands its texts over in GlobalAlloc memory: each one is owned from the moment it arrives.
struct OwnedText {
    win32::UniqueGlobal owner;
    explicit OwnedText(wchar_t* text) : owner(text) {}
    const wchar_t* get() const { return static_cast<const wchar_t*>(owner.get()); }
    bool empty() const { return !owner || !*get(); }
    std::string utf8() const { return empty() ? std::string() : win32::narrow(get()); }
};

struct UserSettings {
    bool autoDetect = false;
    OwnedText script{nullptr};
    OwnedText proxy{nullptr};
    OwnedText bypass{nullptr};
};

UserSettings readUserSettings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    UserSettings settings;
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
    settings.autoDetect = config.fAutoDetect != FALSE;
    settings.script = OwnedText(config.lpszAutoConfigUrl);
    settings.proxy = OwnedText(config.lpszProxy);
    settings.bypass = OwnedText(config.lpszProxyBypass);
    return settings;
}

// The script's (or detection's) answer for this address; SessionDefault when there is none.
ProxyRoute askScript(HINTERNET session, const std::string& url, const UserSettings& settings, bool detect) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (!settings.script.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = settings.script.get();
    }
    if (detect && settings.autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!options.dwFlags || !session) return {};
    // The script's server never gets the user's logon.
    options.fAutoLogonIfChallenged = FALSE;
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session, win32::widen(url).c_str(), &options, &info)) return {};
    OwnedText proxy(info.lpszProxy);
    OwnedText bypass(info.lpszProxyBypass);
    ProxyRoute route;
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !proxy.empty()) {
        route.kind = ProxyRoute::Kind::Named;
        route.proxy = proxy.utf8();
        route.bypass = bypass.utf8();
    } else if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY) {
        route.kind = ProxyRoute::Kind::Direct;
    }
    return route;
}

}  // namespace

ProxyRoute userProxyFor(void* session, const std::string& url, bool detect) {
    UserSettings settings = readUserSettings();
    // As the Internet Options apply them: the script (or detection) first, the fixed proxy when that
    // gives no answer.
    ProxyRoute route = askScript(static_cast<HINTERNET>(session), url, settings, detect);
    if (route.kind != ProxyRoute::Kind::SessionDefault) return route;
    if (!settings.proxy.empty()) {
        route.kind = ProxyRoute::Kind::Named;
        route.proxy = settings.proxy.utf8();
        route.bypass = settings.bypass.utf8();
    }
    return route;
}

}  // namespace zu::net
