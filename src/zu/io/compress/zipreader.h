#pragma once
// A ZIP archive reader of our own over zlib's raw inflate: the central directory is the index, members are
// read as streams in constant memory, each checked against its declared size and CRC-32 at its end.
// Built for archives from the network: every offset and size is bounded before use, nothing is trusted to
// fit, and a member never yields more bytes than it declares. ZIP64 archives and archives with data before
// them (a self-extracting stub) are read; multi-part archives and encrypted members are refused with an error
// rather than misread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zu/io/compress/zipentry.h"
#include "zu/io/compress/zipexception.h"
#include "zu/io/compress/zipsource.h"

namespace zu::io::compress {

class ZipEntryReader;

class ZipReader {
public:
    // Reads and checks the central directory; raises ZipException when the archive cannot be read as a whole.
    explicit ZipReader(std::unique_ptr<ZipSource> source);
    // Opens the archive file at a UTF-8 path.
    static ZipReader openFile(const std::string& path);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    // Members in central-directory order.
    const std::vector<ZipEntry>& entries() const noexcept { return entries_; }

    // A stream over the member's data. The reader must outlive it. Raises ZipException for a member that
    // cannot be read at all (bad header, unsupported method, encryption); corruption inside the data is
    // raised by ZipEntryReader::read.
    ZipEntryReader open(std::size_t index);

    // Streams the member's data to `sink` in chunks; raises as open() and read() do. The sink may already
    // have received part of the data when a corrupt member is detected.
    using Sink = std::function<void(std::span<const unsigned char>)>;
    void extract(std::size_t index, const Sink& sink);

private:
    std::unique_ptr<ZipSource> source_;
    std::vector<ZipEntry> entries_;
};

class ZipEntryReader {
public:
    ZipEntryReader(ZipEntryReader&&) noexcept;
    ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
    ~ZipEntryReader();

    // Fills up to out.size() bytes (out must not be empty) and answers how many; 0 once the member has
    // ended and passed its size and CRC-32 checks. Raises ZipException for corrupt or truncated data, a
    // member larger or smaller than declared, or a CRC-32 mismatch.
    std::size_t read(std::span<unsigned char> out);

    const ZipEntry& entry() const noexcept;

private:
    friend class ZipReader;
    struct State;
    explicit ZipEntryReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zu::io::compress
