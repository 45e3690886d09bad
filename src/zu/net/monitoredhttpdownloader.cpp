/*
 * Wraps a response body in a stream that is given the progress callback.
 */
#include "zu/net/monitoredhttpdownloader.h"

namespace zu::net {

std::unique_ptr<InputStream> MonitoredHttpDownloader::wrapStream(std::unique_ptr<InputStream> body,
                                                                 const HttpHeaders& headers, const Position& position) {
    // Content that starts over has offset 0 but may have reported above 0, and then needs the form
    // below.
    if (position.offset == 0 && position.reported == 0)
        return std::make_unique<MonitoredInputStream>(std::move(body), headers, progress_);
    return std::make_unique<MonitoredInputStream>(std::move(body), position.offset, position.total, position.reported,
                                                  progress_);
}

}  // namespace zu::net
