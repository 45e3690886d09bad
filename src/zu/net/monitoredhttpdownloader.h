#pragma once
// A downloader that reports progress: once per read that delivered bytes, with the running total and
// the whole length (-1 when unknown). A resumed download goes on from the bytes already held; the total
// told never goes down, even when the content starts over.
#include "zu/net/httpdownloader.h"
#include "zu/net/monitoredinputstream.h"

namespace zu::net {

class MonitoredHttpDownloader : public HttpDownloader {
public:
    explicit MonitoredHttpDownloader(ProgressCallback progress = nullptr,
                                     float timeoutSeconds = HttpRequest::defaultTimeout)
        : HttpDownloader(timeoutSeconds), progress_(std::move(progress)) {}

    std::unique_ptr<InputStream> wrapStream(std::unique_ptr<InputStream> body, const HttpHeaders& headers,
                                            const Position& position) override;
    virtual void setProgress(ProgressCallback progress) { progress_ = std::move(progress); }

private:
    ProgressCallback progress_;
};

}  // namespace zu::net
