#pragma once
// The rules a download follows between attempts, free of any I/O: which answers are worth another try,
// what follows each attempt and how long to wait before the next, and how a resumed answer must look to
// continue the bytes already held.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zu/net/httpheaders.h"

namespace zu::net {

inline constexpr int kMaxAttempts = 5;
// Waits double from the first (1, 2, 4, 8 s), each moved by up to this share either way, so that many
// clients cut off at once do not come back at once.
inline constexpr int kWaitSpreadPercent = 20;
// A server's "Retry-After" is honoured up to this many first waits (30 s with the usual 1 s).
inline constexpr int kRetryAfterCapInFirstWaits = 30;

// 408, 429, 500, 502, 503 and 504: the server may well answer later.
bool isTransientStatus(int status) noexcept;

// A WinHTTP or Windows Sockets error number that a later attempt may not meet: no connection, a
// connection reset or broken off, a time-out.
bool isTransientNetworkError(unsigned long code) noexcept;

// The wait in milliseconds before the attempt after `failedAttempt` (1-based): firstWaitMs * 2^(n-1),
// moved by spread * kWaitSpreadPercent % (spread in [-1, 1]). With `retryAfterMs` (the server's own
// wish, already in milliseconds and scaled like the first wait) that is taken instead, capped.
std::int64_t retryWaitMs(int failedAttempt, std::int64_t firstWaitMs, double spread,
                         std::optional<std::int64_t> retryAfterMs);

// What the sink holds of the content from earlier attempts.
struct Held {
    std::int64_t bytes = 0;   // of the current content
    std::int64_t total = -1;  // the content's announced length, -1 when none was
    std::string validator;    // what names this version of the content for "If-Range"; empty when nothing did
    // Whether the rest may be asked for: only a named version of a known length cannot end up mixed with another.
    bool resumable() const noexcept { return bytes > 0 && total > 0 && !validator.empty(); }
};

// What one attempt came to.
struct Outcome {
    enum class Kind {
        Complete,  // the whole body is in the sink
        Answered,  // a status no later attempt changes (such as 404): the caller's answer
        Refused,   // no answer, or one the server may mend (no connection, a reset, a time-out, 503)
        BrokeOff,  // the body broke off part way
        Mismatch,  // a partial answer that does not continue the bytes held; they were dropped already
    };
    Kind kind;
    std::optional<std::int64_t> retryAfterSeconds;  // the server's "Retry-After" with a Refused answer
};

// What follows an attempt.
enum class Action {
    Done,       // the attempt's answer is the result: the body complete, or a status returned as it is
    Abandon,    // a final answer while bytes are held: they can never be completed
    GiveUp,     // the last attempt failed
    Retry,      // after the wait, ask for everything: nothing is held
    Resume,     // after the wait, ask for the rest of the bytes held
    StartOver,  // after the wait, drop the bytes held and ask for everything: nothing proves the rest would fit
};

struct Step {
    Action action;
    std::int64_t waitMs = 0;  // before the next attempt
};

// What the waits are made of: the first wait, and the spread in [-1, 1] of this one (see retryWaitMs).
struct Pacing {
    std::int64_t firstWaitMs;
    double spread;
};

// The step after attempt `attempt` (1-based, at most kMaxAttempts) came to `outcome` with `held` in the sink.
// A mismatched range is asked again at once: the next attempt asks differently, so there is nothing to wait for.
Step next(const Outcome& outcome, int attempt, const Held& held, const Pacing& pacing);

// "Retry-After": delay-seconds, or an HTTP date (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT") taken
// against `nowUnixSeconds`. The seconds to wait (0 for a date in the past), nullopt when unreadable.
std::optional<std::int64_t> parseRetryAfter(std::string_view text, std::int64_t nowUnixSeconds);

// "Content-Range: bytes FIRST-LAST/TOTAL" (TOTAL may be "*", given as -1).
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;
};
std::optional<ContentRange> parseContentRange(std::string_view text);

// A plain non-negative decimal count (such as "Content-Length"), nullopt for anything else.
std::optional<std::int64_t> parseCount(std::string_view text);

// What identifies one version of the content for "If-Range": the "ETag" (a strong one only: a weak
// validator may not be used for a range), else "Last-Modified"; empty when there is neither.
std::string rangeValidator(const HttpHeaders& headers);

// Whether a 206 answer continues bytes [held, total) of the same content: it starts at `held`, ends at
// the last byte and names the same total.
bool continuesAt(const ContentRange& range, std::int64_t held, std::int64_t total) noexcept;

// "2", "1.7", "0.012": milliseconds as seconds for log lines, without trailing zeros.
std::string secondsText(std::int64_t ms);

}  // namespace zu::net
