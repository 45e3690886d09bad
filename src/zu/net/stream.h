#pragma once
// Byte streams: the body of a response is read through InputStream and written to an OutputStream.
#include <cstddef>
#include <string>

namespace zu::net {

class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to `size` bytes into `buffer`; returns 0 only at the end of the stream.
    // Failures raise zu::IOException.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    virtual void close() {}
    // A name for traces (for a response body: the address it came from).
    virtual std::string name() const = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Writes all `size` bytes or raises zu::IOException.
    virtual void write(const char* data, std::size_t size) = 0;
    virtual void flush() {}
    // Drops everything written so far, for a download that must start over; zu::IOException where the
    // output cannot do that.
    virtual void restart();
};

// Copies `in` to `out` until `in` ends, through one fixed buffer: memory does not grow with the data.
inline constexpr std::size_t copyBufferSize = 256 * 1024;
void copyStream(InputStream& in, OutputStream& out);

// An output that collects everything in memory.
class StringOutputStream : public OutputStream {
public:
    void write(const char* data, std::size_t size) override { text_.append(data, size); }
    void restart() override { text_.clear(); }
    const std::string& str() const noexcept { return text_; }
    std::string take() noexcept { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace zu::net
