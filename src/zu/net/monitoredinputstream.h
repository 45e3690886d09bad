#pragma once
// The body stream of a monitored download: counts the bytes of every read and reports the running
// total with the announced length ("Content-Length:", or -1).
#include <cstdint>
#include <functional>
#include <memory>

#include "zu/net/httpheaders.h"
#include "zu/net/tracinginputstream.h"

namespace zu::net {

// (bytes read so far, total or -1). Runs on the downloading thread inside the read; must not throw.
using ProgressCallback = std::function<void(std::int32_t bytesRead, std::int32_t total)>;

class MonitoredInputStream : public TracingInputStream {
public:
    MonitoredInputStream(std::unique_ptr<InputStream> inner, const HttpHeaders& headers, ProgressCallback progress);
    // A stream that continues a download: the running total starts at `offset` bytes, `total` is the
    // whole length, and nothing is told until the total passes `reported`, the highest told before.
    MonitoredInputStream(std::unique_ptr<InputStream> inner, std::int64_t offset, std::int64_t total,
                         std::int64_t reported, ProgressCallback progress);

    std::int32_t contentLength() const noexcept { return contentLength_; }
    std::int32_t bytesRead() const noexcept { return bytesRead_; }

protected:
    void trace(const std::string& text) override;

private:
    std::int32_t contentLength_ = -1;
    std::int32_t bytesRead_ = 0;
    std::int64_t floor_ = INT64_MIN;
    ProgressCallback progress_;
};

}  // namespace zu::net
