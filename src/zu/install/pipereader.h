#pragma once
// Our end of a child program's output pipe. Reads block until data, the end of the stream, or
// `stop` (callable from any thread: it wakes a blocked read without closing the handle under it).
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "win32/handle.h"

namespace zu::install {

class PipeReader {
public:
    // Takes an overlapped, readable pipe handle.
    explicit PipeReader(win32::UniqueHandle pipe);
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Up to `size` bytes (a zero-length write by the child gives 0); nothing once every writer has
    // closed its end. Raises IOException after `stop` or on a failed read.
    std::optional<size_t> read(char* buffer, size_t size);
    void stop() noexcept;
    bool stopped() const noexcept;

    // Reads to the end of the stream, cutting it into lines (LineSplitter rules, final line included).
    template <typename Handler>
    void readLines(Handler&& onLine);

private:
    win32::UniqueHandle pipe_;
    win32::UniqueHandle readDone_;
    win32::UniqueHandle stop_;
};

}  // namespace zu::install

#include "zu/install/linesplitter.h"

namespace zu::install {

template <typename Handler>
void PipeReader::readLines(Handler&& onLine) {
    LineSplitter splitter(std::forward<Handler>(onLine));
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        std::optional<size_t> n = read(buffer.data(), buffer.size());
        if (!n) break;
        splitter.feed(std::string_view(buffer.data(), *n));
    }
    splitter.finish();
}

}  // namespace zu::install
