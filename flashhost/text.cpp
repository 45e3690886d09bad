/*
 * Keeps a growable byte buffer whose length is tracked apart from its terminator. Either bytes_ is
 * null and both size_ and capacity_ are zero, or the block has room for size_ bytes plus a NUL,
 * which stands at bytes_[size_]. Growth goes through reserve, the searches and comparisons only
 * read, and shrinking keeps the block for later use.
 */
#include "text.h"

#include <cstring>
#include <utility>

#include "heap.h"

namespace flashhost {

// The non-const data() hands out this writable byte when no block exists. All such texts share it,
// so nothing but a NUL may be written to it.
char Text::empty_[1] = {};

Text::Text(const char* text) {
    if (text) append(text, std::strlen(text));
}

Text::Text(const char* bytes, size_t count) { append(bytes, count); }

Text::Text(const Text& other) { append(other.bytes_, other.size_); }

Text& Text::operator=(const Text& other) {
    if (this != &other) {
        // Cutting to zero keeps the block for reuse, but would also wipe the source in a
        // self-assignment, hence the test above.
        resize(0);
        append(other.bytes_, other.size_);
    }
    return *this;
}

Text::Text(Text&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Text& Text::operator=(Text&& other) noexcept {
    if (this != &other) {
        heapRelease(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Text::~Text() { heapRelease(bytes_); }

void Text::reserve(size_t count) {
    // The capacity counts the NUL: a 32-byte block holds 31 bytes, a request for 32 doubles it to
    // 64, and from 32 a request for 100 gives exactly 101.
    if (count + 1 <= capacity_) return;
    size_t capacity = capacity_ ? capacity_ * 2 : 32;
    if (capacity < count + 1) capacity = count + 1;
    char* bytes = static_cast<char*>(heapAllocate(capacity));
    if (size_) std::memcpy(bytes, bytes_, size_);
    bytes[size_] = '\0';
    heapRelease(bytes_);
    bytes_ = bytes;
    capacity_ = capacity;
}

Text& Text::append(const char* bytes, size_t count) {
    if (count == 0) return *this;
    // The bytes may be this text's own (a.append(a)): copied before the old block goes.
    if (bytes_ && bytes >= bytes_ && bytes < bytes_ + capacity_) {
        Text copy(bytes, count);
        return append(copy.bytes_, copy.size_);
    }
    reserve(size_ + count);
    if (count) std::memcpy(bytes_ + size_, bytes, count);
    size_ += count;
    bytes_[size_] = '\0';
    return *this;
}

Text& Text::append(const char* text) { return append(text ? text : "", text ? std::strlen(text) : 0); }

Text& Text::appendNumber(int64_t value) {
    char digits[24];
    size_t n = 0;
    // Through the unsigned value, so the most negative number has its digits too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits come out lowest first and are pushed in reverse: -42 is stored as 2, 4, - and
    // appended as "-42". Zero still gives one digit because the test comes last.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[n++] = '-';
    while (n > 0)
        push(digits[--n]);
    return *this;
}

void Text::resize(size_t count) {
    if (count > size_) {
        reserve(count);
        std::memset(bytes_ + size_, 0, count - size_);
    }
    size_ = count;
    if (bytes_) bytes_[size_] = '\0';
}

void Text::erasePrefix(size_t count) {
    if (count > size_) count = size_;
    if (count == 0) return;
    std::memmove(bytes_, bytes_ + count, size_ - count);
    resize(size_ - count);
}

size_t Text::find(char c, size_t from) const {
    if (from >= size_) return npos;
    const void* at = std::memchr(bytes_ + from, c, size_ - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - bytes_) : npos;
}

size_t Text::find(const char* what, size_t from) const {
    size_t length = std::strlen(what);
    // Comparing with size_ - from, once from is known to be in range, avoids the wraparound that
    // from + length could have.
    if (from > size_ || length > size_ - from) return npos;
    for (size_t i = from; i + length <= size_; ++i)
        if (std::memcmp(bytes_ + i, what, length) == 0) return i;
    return npos;
}

size_t Text::findFirstOf(const char* set, size_t from) const {
    // strchr also matches the set's own terminator, so a NUL byte is ruled out first. It counts as
    // being in no set, which is why findFirstNotOf stops at one.
    for (size_t i = from; i < size_; ++i)
        if (bytes_[i] && std::strchr(set, bytes_[i])) return i;
    return npos;
}

size_t Text::findFirstNotOf(const char* set, size_t from) const {
    for (size_t i = from; i < size_; ++i)
        if (!bytes_[i] || !std::strchr(set, bytes_[i])) return i;
    return npos;
}

size_t Text::findLastOf(const char* set) const {
    for (size_t i = size_; i > 0; --i)
        if (bytes_[i - 1] && std::strchr(set, bytes_[i - 1])) return i - 1;
    return npos;
}

Text Text::part(size_t from, size_t count) const {
    if (from >= size_) return Text();
    if (count > size_ - from) count = size_ - from;
    return Text(bytes_ + from, count);
}

bool Text::startsWith(const char* prefix) const {
    size_t length = std::strlen(prefix);
    return length <= size_ && std::memcmp(c_str(), prefix, length) == 0;
}

// A text with a NUL inside cannot equal any C string, whose bytes before the terminator contain
// none. c_str() gives memcmp a valid pointer even when there is no block.
bool Text::operator==(const char* other) const {
    size_t length = std::strlen(other);
    return length == size_ && std::memcmp(c_str(), other, length) == 0;
}

bool Text::operator==(const Text& other) const {
    return other.size_ == size_ && std::memcmp(c_str(), other.c_str(), size_) == 0;
}

}  // namespace flashhost
