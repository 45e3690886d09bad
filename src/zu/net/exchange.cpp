#include "zu/net/exchange.h"

#include "base/exception.h"
#include "base/logger.h"
#include "zu/net/neterrors.h"

namespace zu::net {

void Exchange::send(const Uri& uri, const HttpDownloader::Prepare& prepare) {
    logger::info("Performing request");
    request_ = downloader_.createRequest(uri);
    logger::info("Got the client");
    if (prepare) prepare(*request_);
    logger::info("Get input stream from http client");
    request_->execute();
}

InputStream& Exchange::openBody(const HttpDownloader::Position& position) {
    body_ = downloader_.wrapStream(request_->bodyStream(), request_->responseHeaders(), position);
    return *body_;
}

void Exchange::logNotOk() const {
    logger::log(logger::WARN, "Response callback is not ok");
    logger::log(logger::WARN,
                "The server answered " + statusLine(request_->statusCode()) + " for " + request_->finalUri().text());
}

void Exchange::end() noexcept {
    if (request_) request_->close();
    if (body_) {
        try {
            body_->close();
        } catch (...) {
            logger::log(logger::WARN, "Closing the response stream failed: " + describe(std::current_exception()));
        }
    }
    request_.reset();
    body_.reset();
}

}  // namespace zu::net
