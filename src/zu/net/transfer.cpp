// The download engine: attempts, waits, resumption (HttpDownloader::transfer).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "base/exception.h"
#include "base/logger.h"
#include "zu/net/exchange.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/neterrors.h"
#include "zu/net/retryrules.h"
#include "zu/thread.h"

namespace zu::net {
namespace {

std::int64_t unixSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // FILETIME counts 100-nanosecond ticks from an earlier epoch than Unix time: the subtraction
    // moves the epoch, the division turns ticks into seconds.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>((ticks - 116444736000000000ULL) / 10000000ULL);
}

// A number in [-1, 1] for the spread of a wait; it only has to differ between clients and attempts.
double spread() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // The thread id goes into the upper half so that threads reading the same counter value still
    // differ; the shifts and the multiplication mix those bits into the low ones.
    std::uint64_t x = static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{GetCurrentThreadId()} << 32);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    // The remainder is 0 to 2000, so 0 gives -1.0, 1000 gives 0.0 and 2000 gives 1.0.
    return static_cast<double>(x % 2001) / 1000.0 - 1.0;
}

// Rethrows to learn the type: only a NetworkException with a transient code is worth another
// attempt, anything else ends the download.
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
    // The views may point at temporaries such as std::to_string results, which live until the
    // calling expression ends; the returned text is a copy.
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

[[noreturn]] void failDeadline(const Uri& uri, std::int64_t limitMs) {
    failDownload(uri, cat({"The download took longer than the limit of ", secondsText(limitMs), " s."}));
}

class Deadline {
public:
    Deadline(const Uri& uri, std::int64_t limitMs, std::function<std::int64_t()> now)
        : uri_(uri), limitMs_(limitMs), now_(std::move(now)), end_(now_() + limitMs) {}
    std::int64_t end() const { return end_; }
    std::int64_t remaining() const { return end_ - now_(); }
    void check() const {
        if (remaining() < 0) failDeadline(uri_, limitMs_);
    }

private:
    const Uri& uri_;
    std::int64_t limitMs_;
    std::function<std::int64_t()> now_;
    std::int64_t end_;
};

// What an attempt came to, with what the log and the errors after it need.
struct Attempt {
    Outcome outcome;
    int status = 0;            // the answer to return (Complete, Answered)
    std::exception_ptr error;  // why it did not complete: the cause of a later error
};

Attempt ended(Outcome::Kind kind, std::exception_ptr error, int status = 0) {
    return {{kind, std::nullopt}, status, std::move(error)};
}

// The attempts of one download, one at a time, and what they got of the content between them.
class Runner {
public:
    Runner(HttpDownloader& downloader, const Uri& uri, HttpDownloader::Sink& sink, const Deadline& deadline)
        : downloader_(downloader), uri_(uri), sink_(sink), deadline_(deadline) {}
    const Held& held() const noexcept { return held_; }

    // One attempt as the step before it planned: Retry (the first), Resume or StartOver. A failure no
    // attempt mends (not transient, the limits, the sink) raises the download's error at once.
    Attempt run(Action plan) {
        if (plan == Action::StartOver) dropHeld();
        const bool resume = plan == Action::Resume;
        if (resume)
            logger::info(cat({"Resuming ", uri_.text(), " at byte ", std::to_string(held_.bytes), " of ",
                              std::to_string(held_.total)}));
        Exchange exchange(downloader_);
        try {
            exchange.send(uri_, [&](HttpRequest& request) {
                request.setReadDeadline(static_cast<unsigned long long>(deadline_.end()));
                if (resume) {
                    request.addHeader(cat({"Range: bytes=", std::to_string(held_.bytes), "-"}));
                    request.addHeader(cat({"If-Range: ", held_.validator}));
                }
            });
        } catch (...) {
            if (!isTransient(std::current_exception()))
                fail(std::current_exception(), "Getting an input stream for ", uri_, " failed");
            return ended(Outcome::Kind::Refused, std::current_exception());
        }
        logger::info("Response callback is ok");
        return answer(exchange, resume);
    }

private:
    // Whether the answer is the content, the rest of it, or why not.
    Attempt answer(Exchange& exchange, bool resume) {
        HttpRequest& request = exchange.request();
        const HttpHeaders& headers = request.responseHeaders();
        const int status = request.statusCode();
        if (status == 200) {
            if (held_.bytes > 0) {
                logger::log(logger::WARN, cat({"The server sent ", uri_.text(), " whole: starting over"}));
                dropHeld();
            }
            held_.total = parseCount(headers.find("Content-Length").value_or("")).value_or(-1);
            held_.validator = rangeValidator(headers);
            return take(exchange);
        }
        if (status == 206 && resume) {
            const std::string text = headers.find("Content-Range").value_or("");
            const auto range = parseContentRange(text);
            const auto length = parseCount(headers.find("Content-Length").value_or(""));
            if (range && continuesAt(*range, held_.bytes, held_.total) &&
                (!length || *length == held_.total - held_.bytes))
                return take(exchange);
            return mismatch(
                std::make_exception_ptr(IOException(cat({"The server's range \"", text, "\" does not continue the ",
                                                         std::to_string(held_.total), " bytes held"}))));
        }
        if (status == 416 && resume)
            return mismatch(std::make_exception_ptr(HttpStatusException(status, request.finalUri().text())));
        exchange.logNotOk();
        const bool transient = isTransientStatus(status);
        Attempt answered =
            ended(transient ? Outcome::Kind::Refused : Outcome::Kind::Answered,
                  std::make_exception_ptr(HttpStatusException(status, request.finalUri().text())), status);
        if (auto wait = headers.find("Retry-After"); wait && transient)
            answered.outcome.retryAfterSeconds = parseRetryAfter(*wait, unixSeconds());
        return answered;
    }

    // Never mixes two versions: what is held goes, and the next attempt asks for all.
    Attempt mismatch(std::exception_ptr error) {
        dropHeld();
        held_.validator.clear();
        return ended(Outcome::Kind::Mismatch, std::move(error));
    }

    void dropHeld() {
        sink_.restart();
        held_.bytes = 0;
    }

    // The body into the sink, after what is held.
    Attempt take(Exchange& exchange) {
        const std::int64_t limit = downloader_.limits().maxBytes;
        if (held_.total > limit) failDownload(uri_, tooLarge(limit));
        InputStream* body = nullptr;
        try {
            body = &exchange.openBody(HttpDownloader::Position{held_.bytes, held_.total, reported_});
        } catch (...) {
            fail(std::current_exception(), "Getting an input stream for ", uri_, " failed");
        }
        if (!opened_) {
            sink_.open();
            opened_ = true;
        }
        if (buffer_.empty()) buffer_.resize(copyBufferSize);
        for (;;) {
            std::size_t n = 0;
            try {
                n = body->read(buffer_.data(), buffer_.size());
            } catch (...) {
                if (!isTransient(std::current_exception()))
                    fail(std::current_exception(), "Downloading ", uri_, " failed");
                return ended(Outcome::Kind::BrokeOff, std::current_exception());
            }
            if (n == 0) break;
            if (held_.bytes + static_cast<std::int64_t>(n) > limit) failDownload(uri_, tooLarge(limit));
            sink_.write(buffer_.data(), n);
            held_.bytes += static_cast<std::int64_t>(n);
            reported_ = std::max(reported_, held_.bytes);
            deadline_.check();
        }
        sink_.finish();
        return ended(Outcome::Kind::Complete, nullptr, 200);
    }

    HttpDownloader& downloader_;
    const Uri& uri_;
    HttpDownloader::Sink& sink_;
    const Deadline& deadline_;
    Held held_;
    std::int64_t reported_ = 0;  // the highest running total told to a progress counter
    bool opened_ = false;
    std::vector<char> buffer_;
};

}  // namespace

HttpDownloader::Clock HttpDownloader::systemClock() {
    return {[] { return static_cast<std::int64_t>(GetTickCount64()); }, &Thread::pause};
}

int HttpDownloader::transfer(const Uri& uri, Sink& sink) {
    const Deadline deadline(uri, limits_.deadlineMs, clock_.now);
    Runner runner(*this, uri, sink, deadline);
    Action plan = Action::Retry;
    for (int attempt = 1;; ++attempt) {
        deadline.check();
        const Attempt result = runner.run(plan);
        const Step step = next(result.outcome, attempt, runner.held(), Pacing{limits_.firstWaitMs, spread()});
        if (step.action == Action::Done) return result.status;
        // Bytes held from an earlier answer cannot be completed now.
        if (step.action == Action::Abandon) fail(result.error, "Getting an input stream for ", uri, " failed");
        const std::string prefix =
            cat({"Download attempt ", std::to_string(attempt), " of ", std::to_string(kMaxAttempts), " for ",
                 uri.text(), " failed: ", describe(result.error)});
        if (step.action == Action::GiveUp) {
            logger::log(logger::ERROR_, cat({prefix, "; giving up"}));
            fail(result.error,
                 result.outcome.kind == Outcome::Kind::BrokeOff ? "Downloading " : "Getting an input stream for ", uri,
                 cat({" failed after ", std::to_string(attempt), " attempts"}));
        }
        logger::log(logger::WARN, cat({prefix, "; trying again in ", secondsText(step.waitMs), " s"}));
        if (step.waitMs > deadline.remaining()) failDeadline(uri, limits_.deadlineMs);
        if (!clock_.sleep(std::chrono::milliseconds(step.waitMs)))
            fail(result.error, "Downloading ", uri, " was given up: the program is ending");
        plan = step.action;
    }
}

}  // namespace zu::net
