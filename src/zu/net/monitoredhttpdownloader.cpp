#include "zu/net/monitoredhttpdownloader.h"

namespace zu::net {

std::unique_ptr<InputStream> MonitoredHttpDownloader::wrapStream(std::unique_ptr<InputStream> body,
                                                                 const HttpHeaders& headers) {
    return std::make_unique<MonitoredInputStream>(std::move(body), headers, progress_);
}

}  // namespace zu::net
