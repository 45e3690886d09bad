#pragma once
// One request of a downloader and its answer, as every download makes it: the request created, prepared
// and sent with the same log lines, the body through the downloader's `wrapStream`, and on every way out
// the request closed first, then its body stream.
#include <memory>

#include "zu/net/httpdownloader.h"

namespace zu::net {

class Exchange {
public:
    explicit Exchange(HttpDownloader& downloader) : downloader_(downloader) {}
    ~Exchange() { end(); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Creates the request, lets `prepare` (may be empty) add to it, sends it and reads the answer's headers.
    void send(const Uri& uri, const HttpDownloader::Prepare& prepare);
    // After `send`.
    HttpRequest& request() const noexcept { return *request_; }
    // The answer's body as the downloader reads it; `position` says where it starts within the content.
    InputStream& openBody(const HttpDownloader::Position& position);
    // Logs that the answer is not the content.
    void logNotOk() const;
    void end() noexcept;

private:
    HttpDownloader& downloader_;
    std::unique_ptr<HttpRequest> request_;
    std::unique_ptr<InputStream> body_;
};

}  // namespace zu::net
