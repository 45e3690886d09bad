#pragma once
// Cuts a byte stream into output lines: a line ends at LF, a CR right before the LF is dropped, and
// when the stream ends whatever follows the last LF is one more line, unchanged (so an output that
// ends with LF, or is empty, yields a final empty line). Chunks may split lines anywhere.
#include <functional>
#include <string>
#include <string_view>

namespace zu::install {

class LineSplitter {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    explicit LineSplitter(LineHandler onLine) : onLine_(std::move(onLine)) {}

    void feed(std::string_view chunk);
    // The end of the stream: hands over the final line. Further feeds start a new stream.
    void finish();

private:
    LineHandler onLine_;
    std::string pending_;
};

// Removes spaces, tabs, CR, LF, form feeds and vertical tabs at both ends (the failure report text).
std::string trimBlanks(std::string_view text);

}  // namespace zu::install
