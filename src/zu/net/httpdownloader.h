#pragma once
// One GET per call; the body goes to memory, a file or an output stream.
//   zu::net::HttpDownloader d;            // or HttpDownloader(2.0f) for a 2-second time-out
//   d.download("http://host/a.swf", "C:/x/static/a.swf");
// Errors: ZUDownloadException before the body (no connection, time-out, too many redirections),
// ZUFileException for the file or a body that breaks off. A status other than 200 raises nothing.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "zu/net/downloader.h"
#include "zu/net/httprequest.h"

namespace zu::net {

class HttpDownloader : public IDownloader {
public:
    using Prepare = std::function<void(HttpRequest&)>;
    using Handle = std::function<void(InputStream& body, HttpRequest& request)>;

    explicit HttpDownloader(float timeoutSeconds = HttpRequest::defaultTimeout)
        : timeoutSeconds_(timeoutSeconds) {}

    std::string read(const std::string& url) override;
    std::string read(const Uri& uri) override;
    void download(const std::string& url, const std::string& path) override;
    void download(const Uri& uri, const std::string& path) override;
    // `flag` changes nothing; it is kept for callers that pass it.
    virtual void download(const std::string& url, const std::string& path, bool flag);
    virtual void download(const Uri& uri, const std::string& path, bool flag);
    void copy(const std::string& url, OutputStream& output) override;
    void copy(const Uri& uri, OutputStream& output) override;
    // `download` and `copy` that also tell the HTTP status (the body is only taken for 200).
    int downloadFile(const Uri& uri, const std::string& path);
    int fetch(const Uri& uri, OutputStream& output);
    // Writes the body into a file that must not exist yet (CREATE_NEW: never through a file or link
    // someone left at that name), with `security` as its access list; the folder must exist.
    int downloadNewFile(const Uri& uri, const std::string& path, SECURITY_ATTRIBUTES* security);

    // The engine: request, optional preparation, send, and `handle` only for status 200. Returns the status.
    virtual int perform(const Uri& uri, const Prepare& prepare, const Handle& handle);
    // The hook through which the body is read; returns it unchanged here.
    virtual std::unique_ptr<InputStream> wrapStream(std::unique_ptr<InputStream> body,
                                                    const HttpHeaders& headers);
    virtual std::unique_ptr<HttpRequest> createRequest(const Uri& uri);

    float timeout() const noexcept { return timeoutSeconds_; }

private:
    float timeoutSeconds_;
};

}  // namespace zu::net
