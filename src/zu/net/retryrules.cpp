#include "zu/net/retryrules.h"

#include <algorithm>

namespace zu::net {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: April is month 1 here, and (153 + 2) / 5 = 31, the length of March.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 on this scale: era 4 gives 584388 and doe is 135080,
    // so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<int> number(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// IMF-fixdate only: the form every current server sends.
std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    // The length check above keeps these fixed positions in range. The weekday is not compared
    // with the date.
    auto day = number(text.substr(5, 2), 2), year = number(text.substr(12, 4), 4);
    auto hour = number(text.substr(17, 2), 2), minute = number(text.substr(20, 2), 2);
    auto second = number(text.substr(23, 2), 2);
    if (!day || !year || !hour || !minute || !second) return std::nullopt;
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (text.substr(8, 3) == kMonths[i]) month = i + 1;
    // Second 60 admits a leap second, which counts as the first second of the next minute.
    if (month == 0 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    // The example date is day 9075, giving 784080000 + 31777 = 784111777.
    return daysFromCivil(*year, month, static_cast<unsigned>(*day)) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace

bool isTransientStatus(int status) noexcept {
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// Numbers not listed count as lasting, for example 12007, a server name that was not found.
bool isTransientNetworkError(unsigned long code) noexcept {
    switch (code) {
        case 12002:       // ERROR_WINHTTP_TIMEOUT
        case 12029:       // ERROR_WINHTTP_CANNOT_CONNECT
        case 12030:       // ERROR_WINHTTP_CONNECTION_ERROR
        case 12152:       // ERROR_WINHTTP_INVALID_SERVER_RESPONSE: a connection cut inside the headers
        case 10053:       // WSAECONNABORTED
        case 10054:       // WSAECONNRESET
        case 10060:       // WSAETIMEDOUT: Wine's WinHTTP reports a stalled body so
        case 10061:       // WSAECONNREFUSED
        case 0x80090318:  // SEC_E_INCOMPLETE_MESSAGE: a TLS connection cut inside a record (Wine)
            return true;
        default: return false;
    }
}

std::int64_t retryWaitMs(int failedAttempt, std::int64_t firstWaitMs, double spread,
                         std::optional<std::int64_t> retryAfterMs) {
    // The server's wait gets no spread. With a first wait of 1000, a wish of 120000 is cut to
    // 30000. firstWaitMs must not be negative, or the clamp bounds would be reversed.
    if (retryAfterMs) return std::clamp<std::int64_t>(*retryAfterMs, 0, firstWaitMs * kRetryAfterCapInFirstWaits);
    // Attempt 1 gives no doubling; the limit of 20 keeps the shift bounded for large attempt
    // numbers.
    const int doublings = std::clamp(failedAttempt - 1, 0, 20);
    const std::int64_t base = firstWaitMs << doublings;
    spread = std::clamp(spread, -1.0, 1.0);
    // With a base of 4000 and a spread of -0.5, the wait is 4000 - 400 = 3600 ms.
    return std::max<std::int64_t>(
        0, base + static_cast<std::int64_t>(static_cast<double>(base) * spread * kWaitSpreadPercent / 100.0));
}

Step next(const Outcome& outcome, int attempt, const Held& held, const Pacing& pacing) {
    using Kind = Outcome::Kind;
    if (outcome.kind == Kind::Complete) return {Action::Done};
    if (outcome.kind == Kind::Answered) return {held.bytes > 0 ? Action::Abandon : Action::Done};
    if (attempt >= kMaxAttempts) return {Action::GiveUp};
    std::int64_t waitMs = 0;
    if (outcome.kind != Kind::Mismatch) {
        // Capped in seconds first: a far "Retry-After" times the first wait would not fit.
        std::optional<std::int64_t> retryAfterMs;
        if (outcome.retryAfterSeconds)
            retryAfterMs =
                std::min<std::int64_t>(*outcome.retryAfterSeconds, kRetryAfterCapInFirstWaits) * pacing.firstWaitMs;
        waitMs = retryWaitMs(attempt, pacing.firstWaitMs, pacing.spread, retryAfterMs);
    }
    if (held.bytes == 0) return {Action::Retry, waitMs};
    return {held.resumable() ? Action::Resume : Action::StartOver, waitMs};
}

std::optional<std::int64_t> parseCount(std::string_view text) {
    text = trim(text);
    // Eighteen digits always fit in 64 bits, so the loop needs no overflow check. Leading zeros
    // count towards the limit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::int64_t> parseRetryAfter(std::string_view text, std::int64_t nowUnixSeconds) {
    text = trim(text);
    if (auto seconds = parseCount(text)) return seconds;
    if (auto date = parseHttpDate(text)) return std::max<std::int64_t>(0, *date - nowUnixSeconds);
    return std::nullopt;
}

std::optional<ContentRange> parseContentRange(std::string_view text) {
    text = trim(text);
    if (text.substr(0, 6) != "bytes ") return std::nullopt;
    text.remove_prefix(6);
    const std::size_t dash = text.find('-'), slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
    // No blank inside the range: parseCount alone would allow them around each count.
    if (text.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    // "100-199/200" has its dash at 3 and its slash at 7, giving first 100 and last 199.
    auto first = parseCount(text.substr(0, dash)), last = parseCount(text.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) return std::nullopt;
    ContentRange range{*first, *last, -1};
    std::string_view total = text.substr(slash + 1);
    if (total != "*") {
        auto value = parseCount(total);
        // `last` is the zero-based position of the final byte, so the total must be at least last
        // + 1.
        if (!value || *value <= *last) return std::nullopt;
        range.total = *value;
    }
    return range;
}

std::string rangeValidator(const HttpHeaders& headers) {
    if (auto tag = headers.find("ETag"); tag && !tag->empty() && tag->substr(0, 2) != "W/") return *tag;
    if (auto modified = headers.find("Last-Modified"); modified && !modified->empty()) return *modified;
    return {};
}

bool continuesAt(const ContentRange& range, std::int64_t held, std::int64_t total) noexcept {
    // With 100 bytes held of 200, only 100-199/200 passes. An unknown total of -1 would need last
    // to be -2, which no parsed range has.
    return range.first == held && range.total == total && range.last == total - 1;
}

std::string secondsText(std::int64_t ms) {
    if (ms < 0) ms = 0;
    std::string text = std::to_string(ms / 1000);
    if (int fraction = static_cast<int>(ms % 1000)) {
        // Adding 1000 keeps the leading zeros: 12 becomes "1012", then "012". The fraction is not
        // zero, so the loop below always stops at a digit.
        std::string digits = std::to_string(1000 + fraction).substr(1);
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return text;
}

}  // namespace zu::net
