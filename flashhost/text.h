#pragma once
// The library's text: bytes on the process heap, always followed by a NUL for the Windows calls. It
// holds any bytes (also NULs); comparisons and searches go by its size, not by the first NUL.
#include <cstddef>
#include <cstdint>

namespace flashhost {

class Text {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    Text() = default;
    Text(const char* text);  // a C string; nullptr is the empty text
    Text(const char* bytes, size_t count);
    Text(const Text& other);
    Text& operator=(const Text& other);
    Text(Text&& other) noexcept;
    Text& operator=(Text&& other) noexcept;
    ~Text();

    const char* c_str() const { return bytes_ ? bytes_ : ""; }
    const char* data() const { return c_str(); }
    char* data() { return bytes_ ? bytes_ : empty_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](size_t i) const { return bytes_[i]; }

    Text& append(const char* bytes, size_t count);
    Text& append(const char* text);
    Text& append(const Text& other) { return append(other.bytes_, other.size_); }
    Text& push(char c) { return append(&c, 1); }
    // The number in decimal, with a '-' when negative.
    Text& appendNumber(int64_t value);

    void clear() { resize(0); }
    // Cuts the text, or extends it with NULs.
    void resize(size_t count);
    void erasePrefix(size_t count);

    size_t find(char c, size_t from = 0) const;
    size_t find(const char* what, size_t from = 0) const;
    size_t findFirstOf(const char* set, size_t from = 0) const;
    size_t findFirstNotOf(const char* set, size_t from = 0) const;
    size_t findLastOf(const char* set) const;
    Text part(size_t from, size_t count = npos) const;
    bool startsWith(const char* prefix) const;
    bool operator==(const char* other) const;
    bool operator==(const Text& other) const;

private:
    void reserve(size_t count);

    char* bytes_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    static char empty_[1];  // stays NUL: the text of every empty Text, never written
};

// Joins texts and C strings: join("movie line ", ...).
inline void appendAll(Text&) {}
template <typename First, typename... Rest>
void appendAll(Text& out, const First& first, const Rest&... rest) {
    out.append(first);
    appendAll(out, rest...);
}
template <typename... Parts>
Text join(const Parts&... parts) {
    Text out;
    appendAll(out, parts...);
    return out;
}

}  // namespace flashhost
