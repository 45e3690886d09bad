#pragma once
// Downloads over HTTP(S); the body goes to memory, a file or an output stream.
//   zu::net::HttpDownloader d;            // or HttpDownloader(2.0f) for a 2-second time-out
//   d.download("http://host/a.swf", "C:/x/static/a.swf");
// Every download may take several attempts (see `transfer`). Errors: ZUDownloadException for the
// request and the transfer (no connection, time-out, too many redirections, the attempts used up),
// ZUFileException for the file. A status other than 200 that is not worth another attempt raises nothing.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zu/net/downloader.h"
#include "zu/net/httprequest.h"
#include "zu/net/settings.h"

namespace zu::net {

class HttpDownloader : public IDownloader {
public:
    using Prepare = std::function<void(HttpRequest&)>;
    using Handle = std::function<void(InputStream& body, HttpRequest& request)>;

    explicit HttpDownloader(float timeoutSeconds = HttpRequest::defaultTimeout);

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

    // Where `transfer` puts the body. `open` comes before the first byte of a 200 answer, `restart`
    // when the bytes written so far must go (the content changed), `finish` after the last byte.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void open() {}
        virtual void write(const char* data, std::size_t size) = 0;
        virtual void restart() = 0;
        virtual void finish() {}
    };

    // The engine of every download: up to kMaxAttempts attempts while the failures are transient (no
    // connection, a reset, a time-out, a body cut short, 408/429/500/502/503/504), waiting 1, 2, 4, 8 s
    // (±20 %, or the server's "Retry-After" up to 30 s) between them; a body that broke off resumes with
    // "Range" and "If-Range" where the server named a validator. Returns the final status: 200 when the
    // body is complete in `sink`, or a status not worth another attempt (nothing was written then).
    int transfer(const Uri& uri, Sink& sink);

    // One request: optional preparation, send, and `handle` only for status 200. Returns the status.
    int perform(const Uri& uri, const Prepare& prepare, const Handle& handle);

    // Where a body stream starts within the whole content, for streams that count their bytes.
    struct Position {
        std::int64_t offset = 0;    // bytes already held before this stream's first byte
        std::int64_t total = -1;    // the whole content's length, -1 when unknown
        std::int64_t reported = 0;  // the highest running total told so far
    };
    // The hook through which the body is read; returns it unchanged here.
    virtual std::unique_ptr<InputStream> wrapStream(std::unique_ptr<InputStream> body, const HttpHeaders& headers,
                                                    const Position& position);
    virtual std::unique_ptr<HttpRequest> createRequest(const Uri& uri);

    // The time downloads run on: `now` in milliseconds as GetTickCount64 counts them (a body read is bounded
    // in those ticks too), `sleep` for the waits between attempts, false when the program is ending. Tests
    // pass their own to count the waits without spending them.
    struct Clock {
        std::function<std::int64_t()> now;
        std::function<bool(std::chrono::milliseconds)> sleep;
    };
    // GetTickCount64 and zu::Thread::pause.
    static Clock systemClock();
    void setClock(Clock clock) { clock_ = std::move(clock); }

    float timeout() const noexcept { return timeoutSeconds_; }
    const DownloadLimits& limits() const noexcept { return limits_; }
    // A smaller limit for what this downloader fetches (the installer movie).
    void setMaxBytes(std::int64_t maxBytes) noexcept { limits_.maxBytes = maxBytes; }

private:
    float timeoutSeconds_;
    DownloadLimits limits_;
    Clock clock_;
};

}  // namespace zu::net
