#include "zu/net/httprequest.h"

#include <windows.h>
#include <winhttp.h>

#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "win32/errortext.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/net/neterrors.h"
#include "zu/net/settings.h"
#include "zu/net/userproxy.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace zu::net {
namespace {

inline void closeInternet(HINTERNET h) noexcept { ::WinHttpCloseHandle(h); }
using UniqueInternet = win32::Unique<win32::NullTraits<HINTERNET, closeInternet>>;

[[noreturn]] void fail(const char* call) {
    const DWORD code = GetLastError();
    std::string text = win32::errorText(code);
    // A winhttp.dll without its message table (Wine's) still gets words.
    if (text.empty()) text = networkWords(code);
    win32::throwError<NetworkException>(std::string(call) + " failed with error " + std::to_string(code), code, text);
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

std::wstring queryText(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    return std::wstring(buffer.data(), size / sizeof(wchar_t));
}

}  // namespace

struct HttpRequest::Connection {
    UniqueInternet session;
    UniqueInternet connect;
    UniqueInternet request;
};

namespace {

// The announced body length, or -1 when there is none (or it is not a plain number).
long long announcedLength(const HttpHeaders& headers) {
    auto text = headers.find("Content-Length");
    if (!text || text->empty() || text->size() > 18) return -1;
    long long value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// ERROR_WINHTTP_CONNECTION_ERROR: what Windows reports for a body cut short.
constexpr unsigned long kConnectionBroken = 12030;

bool asciiEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// From https a redirection may only lead to the server asked or to one of the configured download
// servers: the certificate proves the host, not that the host is one the program means to trust.
bool isApprovedSecureRedirect(const Uri& original, const Uri& to) {
    auto sameServer = [&](const Uri& a) {
        return a.scheme() == to.scheme() && a.port() == to.port() && asciiEqual(a.host(), to.host());
    };
    if (sameServer(original)) return true;
    for (const std::string& server : configuredServers()) {
        try {
            if (sameServer(Uri::parse(server))) return true;
        } catch (const IllegalArgumentException&) {
            // A build setting that is not an address approves nothing; it is worth a line, not a failure.
            logger::logFailure(logger::WARN, "The download server " + server + " is not used",
                               std::current_exception());
        }
    }
    return false;
}

class BodyStream : public InputStream {
public:
    BodyStream(std::shared_ptr<HttpRequest::Connection> connection, std::string name, long long expected,
               unsigned long long deadline)
        : connection_(std::move(connection)), name_(std::move(name)), expected_(expected), deadline_(deadline) {}

    // Fills the buffer from what the connection has, one piece at a time: a read that fails part way
    // (a stall, a reset) hands over what came before it and fails the next call, so a resumed download
    // goes on from the last byte that arrived; and a body that trickles returns once its deadline passed.
    std::size_t read(char* buffer, std::size_t size) override {
        if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
        if (!connection_ || !connection_->request) throw IOException("The connection is closed");
        HINTERNET request = connection_->request.get();
        std::size_t filled = 0;
        try {
            while (filled < size) {
                DWORD available = 0;
                if (!WinHttpQueryDataAvailable(request, &available)) fail("WinHttpQueryDataAvailable");
                if (available == 0) break;
                const std::size_t room = size - filled;
                DWORD want = available < room ? available : static_cast<DWORD>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room);
                DWORD got = 0;
                if (!WinHttpReadData(request, buffer + filled, want, &got)) fail("WinHttpReadData");
                if (got == 0) break;
                filled += got;
                if (deadline_ && GetTickCount64() >= deadline_) break;
            }
        } catch (...) {
            if (filled == 0) throw;
            pending_ = std::current_exception();
        }
        received_ += static_cast<long long>(filled);
        // A connection that ends before the announced length is a broken body, not its end (Windows'
        // WinHTTP reports this itself; Wine's returns a plain end).
        if (filled == 0 && size > 0 && expected_ >= 0 && received_ < expected_)
            throw NetworkException("The connection closed after " + std::to_string(received_) + " of " +
                                       std::to_string(expected_) + " bytes",
                                   kConnectionBroken);
        // Bytes past the announced length are not the content.
        if (expected_ >= 0 && received_ > expected_)
            throw IOException("The server sent more than the " + std::to_string(expected_) + " bytes it announced");
        return filled;
    }
    void close() override { connection_.reset(); }
    std::string name() const override { return name_; }

private:
    std::shared_ptr<HttpRequest::Connection> connection_;
    std::string name_;
    long long expected_;
    unsigned long long deadline_;  // GetTickCount64 value, 0 for none
    long long received_ = 0;
    std::exception_ptr pending_;
};

// The session's own proxy: the user's settings as WinHTTP applies them where the system offers that
// (Windows 8.1 on), else the machine's WinHTTP default.
UniqueInternet openDefaultSession(bool& automatic) {
    UniqueInternet session(
        WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    automatic = static_cast<bool>(session);
    if (!session)
        session.reset(
            WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) fail("WinHttpOpen");
    return session;
}

// A session for one address. The user's own proxy settings win over the session's default; automatic
// detection is left to the automatic proxy where there is one.
UniqueInternet openSession(const Uri& target) {
    bool automatic = false;
    UniqueInternet session = openDefaultSession(automatic);
    ProxyRoute route = userProxyFor(session.get(), target.text(), !automatic);
    if (route.kind == ProxyRoute::Kind::SessionDefault) return session;
    if (route.kind == ProxyRoute::Kind::Direct) {
        session.reset(
            WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    } else {
        logger::info("Using the proxy " + route.proxy + " for " + target.text());
        std::wstring proxy = win32::widen(route.proxy);
        std::wstring bypass = win32::widen(route.bypass);
        session.reset(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                  bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0));
    }
    if (!session) fail("WinHttpOpen");
    return session;
}

// The time-out in whole milliseconds; one that rounds to none is still one.
int timeoutMs(float seconds) {
    int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0f + 0.5f);
    if (ms == 0 && seconds > 0) ms = 1;
    return ms;
}

// What every request sets on itself: none of WinHTTP's own redirections, cookies, keep-alive or logons.
void setOptions(HINTERNET request, int ms) {
    // Redirections are followed by `execute`, where their number and the message are ours.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    // No logon of the user's goes to a server or a proxy that asks for one.
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
    DWORD wait = static_cast<DWORD>(ms);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
    WinHttpAddRequestHeaders(request, L"Connection: close", static_cast<DWORD>(-1),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
}

// One GET to `target` on fresh handles in `connection`, up to the answer's headers; returns the request.
HINTERNET sendTo(HttpRequest::Connection& connection, const Uri& target, int ms,
                 const std::vector<std::wstring>& extraHeaders) {
    connection.request.reset();
    connection.connect.reset();
    // Every address gets its own session: the user's proxy can differ from one host to the next, and
    // WinHTTP takes a proxy for sure only when the session is opened (Wine ignores WINHTTP_OPTION_PROXY).
    connection.session = openSession(target);
    if (!WinHttpSetTimeouts(connection.session.get(), ms, ms, ms, ms)) fail("WinHttpSetTimeouts");
    connection.connect.reset(
        WinHttpConnect(connection.session.get(), win32::widen(target.host()).c_str(), target.port(), 0));
    if (!connection.connect) fail("WinHttpConnect");
    connection.request.reset(WinHttpOpenRequest(
        connection.connect.get(), L"GET", win32::widen(target.pathAndQuery()).c_str(), L"HTTP/1.0", WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, target.isSecure() ? WINHTTP_FLAG_SECURE : 0));
    HINTERNET request = connection.request.get();
    if (!request) fail("WinHttpOpenRequest");
    setOptions(request, ms);
    for (const std::wstring& line : extraHeaders)
        if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(-1),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            fail("WinHttpAddRequestHeaders");
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        fail("WinHttpSendRequest");
    if (!WinHttpReceiveResponse(request, nullptr)) fail("WinHttpReceiveResponse");
    return request;
}

DWORD statusOf(HINTERNET request) {
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        fail("WinHttpQueryHeaders");
    return status;
}

}  // namespace

HttpRequest::HttpRequest(Uri uri, float timeoutSeconds)
    : uri_(std::move(uri)), finalUri_(uri_), timeoutSeconds_(timeoutSeconds) {
    logger::info("Create httpget");
    logger::info(uri_.text());
    logger::info("Set timeout");
}

HttpRequest::~HttpRequest() { close(); }

void HttpRequest::addHeader(std::string line) { extraHeaders_.push_back(win32::widen(line)); }

void HttpRequest::execute() {
    auto connection = std::make_shared<Connection>();
    const int ms = timeoutMs(timeoutSeconds_);

    Uri target = uri_;
    for (int redirects = 0;; ++redirects) {
        HINTERNET request = sendTo(*connection, target, ms, extraHeaders_);
        const DWORD status = statusOf(request);
        // Credentials are never sent to a proxy, so a proxy that asks for them ends the request here (for
        // https too: WinHTTP reports the tunnel's 407 as the response).
        if (status == HTTP_STATUS_PROXY_AUTH_REQ)
            throw IOException("The proxy server asks for credentials (407 Proxy Authentication Required).");
        HttpHeaders headers = HttpHeaders::parse(win32::narrow(queryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF)));
        auto location = headers.find("Location");
        if (isRedirect(static_cast<int>(status)) && location && !location->empty()) {
            if (redirects == maxRedirects) throw IOException("too many redirections, or a circular redirection");
            Uri next = target.resolve(*location);
            if (isInsecureRedirect(target, next))
                throw IOException("Refusing the redirection from " + target.text() + " to " + next.text() +
                                  ": it leaves https for plain http");
            if (target.isSecure() && !isApprovedSecureRedirect(uri_, next))
                throw IOException("Refusing the redirection from " + target.text() + " to " + next.text() +
                                  ": it is not one of the download servers");
            target = std::move(next);
            continue;
        }
        status_ = static_cast<int>(status);
        headers_ = std::move(headers);
        finalUri_ = target;
        connection_ = std::move(connection);
        return;
    }
}

std::unique_ptr<InputStream> HttpRequest::bodyStream() {
    if (!connection_) throw IOException("The request has not been sent");
    return std::make_unique<BodyStream>(connection_, finalUri_.text(), announcedLength(headers_), deadline_);
}

void HttpRequest::close() noexcept {
    if (!connection_) return;
    connection_->request.reset();
    connection_->connect.reset();
    connection_->session.reset();
    connection_.reset();
}

}  // namespace zu::net
