/*
 * Serves bounded reads of archive bytes from a memory copy or an open file. Both sources check the
 * range against their size first, then fill the whole buffer or throw ZipException. FileSource
 * measures the file once, on opening, and readAt relies on that size afterwards.
 */
#include "zu/io/compress/zipsource.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "zu/io/compress/zipexception.h"

namespace zu::io::compress {

namespace {

// Subtracting avoids offset + length, which could wrap; testing offset first keeps size - offset
// from going below zero. With size 100 and offset 90, length 10 fits and 11 does not.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

}  // namespace

MemorySource::MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes.begin(), bytes.end()) {}

MemorySource::MemorySource(std::string_view bytes)
    : bytes_(reinterpret_cast<const unsigned char*>(bytes.data()),
             reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size()) {}

void MemorySource::readAt(std::uint64_t offset, std::span<unsigned char> out) {
    if (!fits(offset, out.size(), bytes_.size())) throw ZipException("Read beyond the end of the archive");
    // An empty vector or span may have a null data(), which memcpy must not get even for zero
    // bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

FileSource::FileSource(const std::string& path) : path_(path) {
    file_ = zu::io::openFile(path, "rb");
    if (!file_) throw ZipException("Unable to open the archive " + path);
    std::optional<std::uint64_t> end = zu::io::fileSize(file_.get());
    if (!end) throw ZipException("Unable to read the archive " + path);
    size_ = *end;
}

void FileSource::readAt(std::uint64_t offset, std::span<unsigned char> out) {
    if (!fits(offset, out.size(), size_)) throw ZipException("Read beyond the end of the archive " + path_);
    if (out.empty()) return;
    // A file that has shrunk since it was measured gives a short fread and ends here.
    if (!zu::io::seekFile(file_.get(), offset) || std::fread(out.data(), 1, out.size(), file_.get()) != out.size())
        throw ZipException("Unable to read the archive " + path_);
}

}  // namespace zu::io::compress
