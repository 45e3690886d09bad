#include "zu/net/monitoredinputstream.h"

#include <limits>
#include <vector>

#include "base/exception.h"

namespace zu::net {
namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

// A decimal count as a 32-bit value; nullopt for anything that is not a plain number.
std::optional<std::int32_t> toInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > kIntMax) throw Exception("Integer.toInt :: integer overflow");
    }
    return static_cast<std::int32_t>(value);
}

std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        size_t space = text.find(' ', start);
        pieces.push_back(text.substr(start, space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return pieces;
}

}  // namespace

MonitoredInputStream::MonitoredInputStream(std::unique_ptr<InputStream> inner, const HttpHeaders& headers,
                                           ProgressCallback progress)
    : TracingInputStream(std::move(inner)), progress_(std::move(progress)) {
    if (auto length = headers.find("Content-Length")) contentLength_ = toInt(*length).value_or(-1);
}

MonitoredInputStream::MonitoredInputStream(std::unique_ptr<InputStream> inner, std::int64_t offset, std::int64_t total,
                                           std::int64_t reported, ProgressCallback progress)
    : TracingInputStream(std::move(inner)),
      contentLength_(total > kIntMax ? -1 : static_cast<std::int32_t>(total)),
      bytesRead_(static_cast<std::int32_t>(offset)),
      floor_(reported),
      progress_(std::move(progress)) {}

// The trace text of a read is "<name>: read <n> bytes"; the name may hold spaces, so the pieces are
// counted from the end.
void MonitoredInputStream::trace(const std::string& text) {
    if (!progress_) return;
    auto pieces = splitAtSpaces(text);
    if (pieces.size() < 4) return;
    if (pieces[pieces.size() - 3] != "read") return;
    auto count = toInt(pieces[pieces.size() - 2]);
    if (!count || *count == 0) return;
    // Wraps like the 32-bit counter it models instead of overflowing.
    bytesRead_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytesRead_) + static_cast<std::uint32_t>(*count));
    if (bytesRead_ <= floor_) return;
    progress_(bytesRead_, contentLength_);
}

}  // namespace zu::net
