#pragma once
// A downloader that reports progress: once per read that delivered bytes, with the running total and
// the "Content-Length:" value (-1 when absent).
#include "zu/net/httpdownloader.h"
#include "zu/net/monitoredinputstream.h"

namespace zu::net {

class MonitoredHttpDownloader : public HttpDownloader {
public:
    explicit MonitoredHttpDownloader(ProgressCallback progress = nullptr,
                                     float timeoutSeconds = HttpRequest::defaultTimeout)
        : HttpDownloader(timeoutSeconds), progress_(std::move(progress)) {}

    std::unique_ptr<InputStream> wrapStream(std::unique_ptr<InputStream> body,
                                            const HttpHeaders& headers) override;
    virtual void setProgress(ProgressCallback progress) { progress_ = std::move(progress); }

private:
    ProgressCallback progress_;
};

}  // namespace zu::net
