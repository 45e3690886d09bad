#pragma once
// Random access to the bytes of an archive. The reader asks only for ranges it has already bounded by
// size(); a source still refuses anything it cannot deliver in full, so a short file is an error, not junk.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zu/io/localfile.h"

namespace zu::io::compress {

class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills all of `out` from `offset`; raises ZipException when the bytes are not all there.
    virtual void readAt(std::uint64_t offset, std::span<unsigned char> out) = 0;
};

// An archive held in memory. The bytes are copied, so the source owns what it reads.
class MemorySource : public ZipSource {
public:
    explicit MemorySource(std::span<const unsigned char> bytes);
    explicit MemorySource(std::string_view bytes);
    std::uint64_t size() const override { return bytes_.size(); }
    void readAt(std::uint64_t offset, std::span<unsigned char> out) override;

private:
    std::vector<unsigned char> bytes_;
};

// An archive file, named by a UTF-8 path (wide on Windows, so any name opens).
class FileSource : public ZipSource {
public:
    explicit FileSource(const std::string& path);
    std::uint64_t size() const override { return size_; }
    void readAt(std::uint64_t offset, std::span<unsigned char> out) override;

private:
    std::string path_;
    zu::io::UniqueFile file_;
    std::uint64_t size_ = 0;
};

}  // namespace zu::io::compress
