/*
 * Assembles lines from chunks and hands each to the handler before feed returns. The unfinished
 * tail waits in pending_ for the next feed, or for finish, which hands it over even when empty.
 */
#include "zu/install/linesplitter.h"

namespace zu::install {

void LineSplitter::feed(std::string_view chunk) {
    size_t start = 0;
    for (size_t lf = chunk.find('\n'); lf != std::string_view::npos; lf = chunk.find('\n', start)) {
        std::string_view piece = chunk.substr(start, lf - start);
        start = lf + 1;
        if (pending_.empty()) {
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            onLine_(std::string(piece));
        } else {
            pending_.append(piece);
            // The CR is looked for after joining, since the break may fall inside CR LF: `ab\r`
            // then `\n` gives `ab`.
            if (pending_.back() == '\r') pending_.pop_back();
            std::string line = std::move(pending_);
            // Emptied before the handler runs, so an exception from it leaves no old text behind.
            pending_.clear();
            onLine_(line);
        }
    }
    pending_.append(chunk.substr(start));
}

void LineSplitter::finish() {
    std::string last = std::move(pending_);
    pending_.clear();
    onLine_(last);
}

std::string trimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace zu::install
