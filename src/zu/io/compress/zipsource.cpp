#include "zu/io/compress/zipsource.h"

#include <cstring>
#include <filesystem>

#include "zu/io/compress/zipexception.h"

namespace zu::io::compress {

namespace {

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

std::filesystem::path pathFromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

MemorySource::MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes.begin(), bytes.end()) {}

MemorySource::MemorySource(std::string_view bytes)
    : bytes_(reinterpret_cast<const unsigned char*>(bytes.data()),
             reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size()) {}

void MemorySource::readAt(std::uint64_t offset, std::span<unsigned char> out) {
    if (!fits(offset, out.size(), bytes_.size())) throw ZipException("Read beyond the end of the archive");
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

FileSource::FileSource(const std::string& path) : path_(path) {
    file_.open(pathFromUtf8(path), std::ios::binary | std::ios::in);
    if (!file_) throw ZipException("Unable to open the archive " + path);
    file_.seekg(0, std::ios::end);
    auto end = file_.tellg();
    if (end < 0) throw ZipException("Unable to read the archive " + path);
    size_ = static_cast<std::uint64_t>(end);
}

void FileSource::readAt(std::uint64_t offset, std::span<unsigned char> out) {
    if (!fits(offset, out.size(), size_)) throw ZipException("Read beyond the end of the archive " + path_);
    if (out.empty()) return;
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file_ || static_cast<std::size_t>(file_.gcount()) != out.size())
        throw ZipException("Unable to read the archive " + path_);
}

}  // namespace zu::io::compress
