#pragma once
// One HTTP GET over WinHTTP (TLS and the system proxy come with it). Redirections 301, 302, 303 and
// 307 are followed here, at most 5; from https only to https and only to the request's own server or a
// configured download server. The time-out bounds every wait for the server, headers and body.
#include <memory>
#include <string>
#include <vector>

#include "zu/net/httpheaders.h"
#include "zu/net/stream.h"
#include "zu/net/uri.h"

namespace zu::net {

class HttpRequest {
public:
    static constexpr float defaultTimeout = 30.0f;  // seconds
    static constexpr int maxRedirects = 5;

    explicit HttpRequest(Uri uri, float timeoutSeconds = defaultTimeout);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // A header line ("Range: bytes=10-") sent with the request, also after a redirection.
    void addHeader(std::string line);

    // A body read returns early once GetTickCount64() passes `tick` (0: never), so that a caller with a
    // deadline gets to check it even while the server trickles.
    void setReadDeadline(unsigned long long tick) noexcept { deadline_ = tick; }

    // Sends the request and reads the status line and headers. Failures (name resolution, connection,
    // time-out, invalid response, too many redirections) raise zu::IOException.
    void execute();

    const Uri& uri() const noexcept { return uri_; }
    // Where the response finally came from, after redirections.
    const Uri& finalUri() const noexcept { return finalUri_; }
    float timeout() const noexcept { return timeoutSeconds_; }
    int statusCode() const noexcept { return status_; }
    bool isOk() const noexcept { return status_ == 200; }
    const HttpHeaders& responseHeaders() const noexcept { return headers_; }

    // The response body; it ends where the server ends it. Only one stream per request.
    std::unique_ptr<InputStream> bodyStream();

    // Closes the connection; a body stream still open fails its next read. Safe to call twice.
    void close() noexcept;

    struct Connection;  // WinHTTP handles, shared with the body stream

private:
    Uri uri_;
    Uri finalUri_;
    float timeoutSeconds_;
    int status_ = 0;
    HttpHeaders headers_;
    std::vector<std::wstring> extraHeaders_;
    unsigned long long deadline_ = 0;
    std::shared_ptr<Connection> connection_;
};

}  // namespace zu::net
