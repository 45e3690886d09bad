// The download engine: attempts, waits, resumption (HttpDownloader::transfer).
#include <windows.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "base/exception.h"
#include "base/logger.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/neterrors.h"
#include "zu/net/retryrules.h"
#include "zu/thread.h"

namespace zu::net {
namespace {

std::int64_t nowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

std::int64_t unixSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>((ticks - 116444736000000000ULL) / 10000000ULL);
}

// A number in [-1, 1] for the spread of a wait; it only has to differ between clients and attempts.
double spread() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::uint64_t x = static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{GetCurrentThreadId()} << 32);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    return static_cast<double>(x % 2001) / 1000.0 - 1.0;
}

// A failed attempt that another attempt may mend.
struct Failure {
    std::exception_ptr error;
    bool inBody = false;                     // the answer had come; its body broke off
    std::optional<std::int64_t> retryAfter;  // the server's "Retry-After", in seconds
    bool noWait = false;                     // the next attempt asks differently; no reason to wait
};

bool isTransient(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException& e) {
        return isTransientNetworkError(e.code());
    } catch (...) {
        return false;
    }
}

// One out-of-line join instead of a chain of string additions at every message: the release is small.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text.append(part.data(), part.size());
    return text;
}

[[noreturn]] void fail(std::exception_ptr cause, const char* before, const Uri& uri, std::string_view after) {
    throw ZUDownloadException(std::move(cause), cat({before, uri.text(), after}));
}

[[noreturn]] void failDownload(const Uri& uri, const std::string& reason) {
    fail(std::make_exception_ptr(IOException(reason)), "Downloading ", uri, " failed");
}

std::string tooLarge(std::int64_t limit) {
    return cat({"The download is larger than the limit of ", std::to_string(limit), " bytes."});
}

class Deadline {
public:
    Deadline(const Uri& uri, std::int64_t limitMs) : uri_(uri), limitMs_(limitMs), end_(nowMs() + limitMs) {}
    std::int64_t end() const { return end_; }
    std::int64_t remaining() const { return end_ - nowMs(); }
    void check() const {
        if (remaining() < 0)
            failDownload(uri_, cat({"The download took longer than the limit of ", secondsText(limitMs_), " s."}));
    }

private:
    const Uri& uri_;
    std::int64_t limitMs_;
    std::int64_t end_;
};

// Closes the request first, then its body stream, on every way out of an attempt.
struct Exchange {
    std::unique_ptr<HttpRequest> request;
    std::unique_ptr<InputStream> body;
    ~Exchange() { end(); }
    void end() noexcept {
        if (request) request->close();
        if (body) {
            try {
                body->close();
            } catch (...) {
                logger::log(logger::WARN, "Closing the response stream failed: " + describe(std::current_exception()));
            }
        }
        request.reset();
        body.reset();
    }
};

}  // namespace

int HttpDownloader::transfer(const Uri& uri, Sink& sink) {
    const Deadline deadline(uri, limits_.deadlineMs);
    std::int64_t held = 0;      // bytes of the current content in the sink
    std::int64_t total = -1;    // the content's announced length
    std::int64_t reported = 0;  // the highest running total told to a progress counter
    std::string validator;      // what names this version of the content for "If-Range"
    bool opened = false;
    std::vector<char> buffer;

    for (int attempt = 1;; ++attempt) {
        deadline.check();
        const bool resume = held > 0 && total > 0 && !validator.empty();
        if (held > 0 && !resume) {
            // Nothing proves a new answer would be the same content: start over.
            sink.restart();
            held = 0;
        }
        if (resume)
            logger::info(
                cat({"Resuming ", uri.text(), " at byte ", std::to_string(held), " of ", std::to_string(total)}));

        Failure failure;
        Exchange exchange;
        try {
            logger::info("Performing request");
            exchange.request = createRequest(uri);
            exchange.request->setReadDeadline(static_cast<unsigned long long>(deadline.end()));
            logger::info("Got the client");
            if (resume) {
                exchange.request->addHeader(cat({"Range: bytes=", std::to_string(held), "-"}));
                exchange.request->addHeader(cat({"If-Range: ", validator}));
            }
            logger::info("Get input stream from http client");
            exchange.request->execute();
        } catch (...) {
            if (!isTransient(std::current_exception()))
                fail(std::current_exception(), "Getting an input stream for ", uri, " failed");
            failure.error = std::current_exception();
        }

        if (!failure.error) {
            logger::info("Response callback is ok");
            HttpRequest& request = *exchange.request;
            const HttpHeaders& headers = request.responseHeaders();
            const int status = request.statusCode();
            const std::optional<std::int64_t> length = parseCount(headers.find("Content-Length").value_or(""));
            bool takeBody = false;
            if (status == 200) {
                if (held > 0) {
                    logger::log(logger::WARN, cat({"The server sent ", uri.text(), " whole: starting over"}));
                    sink.restart();
                    held = 0;
                }
                total = length.value_or(-1);
                validator = rangeValidator(headers);
                takeBody = true;
            } else if (status == 206 && resume) {
                auto range = parseContentRange(headers.find("Content-Range").value_or(""));
                if (range && continuesAt(*range, held, total) && (!length || *length == total - held)) {
                    takeBody = true;
                } else {
                    // Never mixes two versions: what is held goes, and the next attempt asks for all.
                    sink.restart();
                    held = 0;
                    validator.clear();
                    failure.error = std::make_exception_ptr(
                        IOException(cat({"The server's range \"", headers.find("Content-Range").value_or(""),
                                         "\" does not continue the ", std::to_string(total), " bytes held"})));
                    failure.noWait = true;
                }
            } else if (status == 416 && resume) {
                sink.restart();
                held = 0;
                validator.clear();
                failure.error = std::make_exception_ptr(HttpStatusException(status, request.finalUri().text()));
                failure.noWait = true;
            } else {
                logger::log(logger::WARN, "Response callback is not ok");
                logger::log(logger::WARN,
                            cat({"The server answered ", statusLine(status), " for ", request.finalUri().text()}));
                if (!isTransientStatus(status)) {
                    // Bytes held from an earlier answer cannot be completed now.
                    if (held > 0)
                        fail(std::make_exception_ptr(HttpStatusException(status, request.finalUri().text())),
                             "Getting an input stream for ", uri, " failed");
                    return status;
                }
                failure.error = std::make_exception_ptr(HttpStatusException(status, request.finalUri().text()));
                if (auto wait = headers.find("Retry-After")) failure.retryAfter = parseRetryAfter(*wait, unixSeconds());
            }

            if (takeBody) {
                if (total > limits_.maxBytes) failDownload(uri, tooLarge(limits_.maxBytes));
                try {
                    exchange.body = wrapStream(request.bodyStream(), headers, Position{held, total, reported});
                } catch (...) {
                    fail(std::current_exception(), "Getting an input stream for ", uri, " failed");
                }
                if (!opened) {
                    sink.open();
                    opened = true;
                }
                if (buffer.empty()) buffer.resize(copyBufferSize);
                for (;;) {
                    std::size_t n = 0;
                    try {
                        n = exchange.body->read(buffer.data(), buffer.size());
                    } catch (...) {
                        if (!isTransient(std::current_exception()))
                            fail(std::current_exception(), "Downloading ", uri, " failed");
                        failure.error = std::current_exception();
                        failure.inBody = true;
                        break;
                    }
                    if (n == 0) break;
                    if (held + static_cast<std::int64_t>(n) > limits_.maxBytes)
                        failDownload(uri, tooLarge(limits_.maxBytes));
                    sink.write(buffer.data(), n);
                    held += static_cast<std::int64_t>(n);
                    if (held > reported) reported = held;
                    deadline.check();
                }
                if (!failure.error) {
                    sink.finish();
                    return 200;
                }
            }
        }

        exchange.end();  // no connection is held through the wait
        const std::string prefix =
            cat({"Download attempt ", std::to_string(attempt), " of ", std::to_string(kMaxAttempts), " for ",
                 uri.text(), " failed: ", describe(failure.error)});
        if (attempt == kMaxAttempts) {
            logger::log(logger::ERROR_, cat({prefix, "; giving up"}));
            fail(failure.error, failure.inBody ? "Downloading " : "Getting an input stream for ", uri,
                 cat({" failed after ", std::to_string(attempt), " attempts"}));
        }
        std::optional<std::int64_t> retryAfterMs;
        if (failure.retryAfter) retryAfterMs = *failure.retryAfter * limits_.firstWaitMs;
        const std::int64_t wait =
            failure.noWait ? 0 : retryWaitMs(attempt, limits_.firstWaitMs, spread(), retryAfterMs);
        logger::log(logger::WARN, cat({prefix, "; trying again in ", secondsText(wait), " s"}));
        if (wait > deadline.remaining())
            failDownload(uri,
                         cat({"The download took longer than the limit of ", secondsText(limits_.deadlineMs), " s."}));
        if (!Thread::pause(std::chrono::milliseconds(wait)))
            fail(failure.error, "Downloading ", uri, " was given up: the program is ending");
    }
}

}  // namespace zu::net
