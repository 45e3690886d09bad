#pragma once
// What every downloader offers: the body of a URL into memory, a file or an output stream.
#include <string>

#include "zu/net/stream.h"
#include "zu/net/uri.h"

namespace zu::net {

class IDownloader {
public:
    virtual ~IDownloader() = default;
    // The response body (bytes) when the status is 200, otherwise empty.
    virtual std::string read(const std::string& url) = 0;
    virtual std::string read(const Uri& uri) = 0;
    virtual void download(const std::string& url, const std::string& path) = 0;
    virtual void download(const Uri& uri, const std::string& path) = 0;
    virtual void copy(const std::string& url, OutputStream& output) = 0;
    virtual void copy(const Uri& uri, OutputStream& output) = 0;
};

}  // namespace zu::net
