#pragma once
// Download failures that carry what a person needs to know: the WinHTTP or Windows error number, or the
// HTTP status the server answered. Each also says what happened in plain words for an error box.
#include <string>

#include "base/exception.h"

namespace zu::net {

// A WinHTTP call that failed; its fixed message names the call, the number and the system's text for it
// ("WinHttpSendRequest failed with error 12029: ..."), so reports add no number of their own.
class NetworkException : public IOException {
public:
    NetworkException(std::string message, unsigned long code) : IOException(std::move(message), code) {}
    bool messageNamesCode() const noexcept override { return true; }
    // "Could not connect to the server (error 12029)."
    std::string plainText() const;
};

// A server that answered something other than 200 where a body was needed.
class HttpStatusException : public IOException {
public:
    HttpStatusException(int status, const std::string& url);
    int status() const noexcept { return status_; }
    // "The server answered 404 Not Found."
    std::string plainText() const;

private:
    int status_;
};

// Plain words for a WinHTTP error number ("Could not connect to the server"), or empty.
std::string networkWords(unsigned long code);

// "404 Not Found"; the number alone for a status without a standard reason.
std::string statusLine(int status);

}  // namespace zu::net
