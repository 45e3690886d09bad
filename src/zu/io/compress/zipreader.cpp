/*
 * Opens an archive, checks the layout of its members up front and then yields a member's bytes in
 * pieces. The ZipReader constructor locates the directory, turns its records into entries and
 * gives each a region of its own; open checks the local header against that region and sets up a
 * State, from which ZipEntryReader::read copies or inflates. Size and CRC-32 are settled only by
 * the read that returns 0, so a caller must get that far before relying on the data. Entry readers
 * borrow the ZipReader's source, which has to outlive them.
 */
#include "zu/io/compress/zipreader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "zu/io/compress/zip64field.h"
#include "zu/io/compress/zipbytes.h"
#include "zu/io/compress/zipend.h"
#include "zu/io/compress/zipnames.h"

namespace zu::io::compress {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kChunk = 64 * 1024;

using bytes::le16;
using bytes::le32;

[[noreturn]] void fail(const std::string& message) { throw ZipException(message); }

const std::string kOverlap = "ZIP members overlap or lie outside the archive";

std::vector<ZipEntry> readCentralDirectory(ZipSource& source, const CentralDirectory& where) {
    if (where.size > SIZE_MAX) fail("ZIP central directory is too large");
    std::vector<unsigned char> directory(static_cast<std::size_t>(where.size));
    source.readAt(where.offset, directory);

    std::vector<ZipEntry> entries;
    // The declared count is only a claim, so the reservation is capped by what the bytes can hold:
    // a 460-byte directory reserves at most 10 entries.
    entries.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(where.entries, directory.size() / kCentralHeaderSize)));
    std::size_t p = 0;
    for (std::uint64_t i = 0; i < where.entries; ++i) {
        if (directory.size() - p < kCentralHeaderSize) fail("ZIP central directory is truncated");
        const unsigned char* h = directory.data() + p;
        if (le32(h) != kCentralHeaderSignature) fail("ZIP central directory is corrupt");
        std::size_t nameLength = le16(h + 28), extraLength = le16(h + 30), commentLength = le16(h + 32);
        if (directory.size() - p - kCentralHeaderSize < nameLength + extraLength + commentLength)
            fail("ZIP central directory is truncated");

        ZipEntry entry;
        entry.flags = le16(h + 8);
        entry.method = le16(h + 10);
        entry.crc32 = le32(h + 16);
        // The values follow the order of Zip64Fields, uncompressed size first, while the record
        // stores the compressed size first, at byte 20.
        Zip64Fields wide{le32(h + 24), le32(h + 20), le32(h + 42), le16(h + 34)};

        std::string_view rawName(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLength);
        std::span<const unsigned char> extra(h + kCentralHeaderSize + nameLength, extraLength);
        applyZip64Field(extra, wide);
        if (wide.diskStart != 0) fail("Multi-part ZIP archives are not supported");
        entry.compressedSize = wide.compressedSize;
        entry.uncompressedSize = wide.uncompressedSize;
        // Tested before adding, so that a huge ZIP64 offset cannot wrap round to a small one that
        // looks valid.
        if (wide.localHeaderOffset > UINT64_MAX - where.shift) fail(kOverlap);
        entry.localHeaderOffset = wide.localHeaderOffset + where.shift;
        entry.name = decodeEntryName(rawName, entry.flags, extra);
        entries.push_back(std::move(entry));
        p += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    return entries;
}

// A shift that lands on the directory but not on a member is no leading data, just a wrong offset.
void checkShiftedMembers(ZipSource& source, const std::vector<ZipEntry>& entries, const CentralDirectory& where) {
    if (where.shift == 0 || entries.empty()) return;
    auto first = std::min_element(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) {
        return a.localHeaderOffset < b.localHeaderOffset;
    });
    std::array<unsigned char, 4> signature;
    if (first->localHeaderOffset > where.offset || where.offset - first->localHeaderOffset < signature.size())
        fail("ZIP central directory is corrupt");
    source.readAt(first->localHeaderOffset, signature);
    if (le32(signature.data()) != kLocalHeaderSignature) fail("ZIP central directory is corrupt");
}

// Each member owns the bytes from its local header to the next member's header (or the central directory).
// Members that share or overlap bytes are how "quines" and overlap bombs multiply their output: refused.
void assignRegions(std::vector<ZipEntry>& entries, const CentralDirectory& where) {
    // Sorting indices instead of the entries keeps those in directory order, the order by which
    // open and extract are indexed.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].localHeaderOffset < entries[b].localHeaderOffset;
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
        ZipEntry& entry = entries[order[k]];
        // With headers at 0 and 100, the first member may hold at most 100 - 30 = 70 compressed
        // bytes. Two entries with the same offset leave the first an empty region, too small for a
        // header. The local name and extra lengths are not known yet; open accounts for them.
        std::uint64_t regionEnd = k + 1 < order.size() ? entries[order[k + 1]].localHeaderOffset : where.offset;
        // Subtractions only: 64-bit sizes and offsets could wrap a sum.
        if (entry.localHeaderOffset > regionEnd || regionEnd - entry.localHeaderOffset < kLocalHeaderSize ||
            regionEnd - entry.localHeaderOffset - kLocalHeaderSize < entry.compressedSize)
            fail(kOverlap);
        entry.regionEnd = regionEnd;
    }
}

struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() {
        // Negative window bits select raw deflate, as ZIP stores it, without zlib's header and
        // checksum; the CRC is therefore kept in State.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) fail("Unable to start inflating");
        ready = true;
    }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

// Progress of one member between reads. It sits behind a unique_ptr, so moving a ZipEntryReader
// leaves the z_stream, and the input buffer it points into, where they are.
struct ZipEntryReader::State {
    ZipSource* source = nullptr;
    ZipEntry entry;
    std::uint64_t nextInput = 0;   // archive offset of the next compressed byte to fetch
    // Counted down for deflated members only; a stored one needs just outputLeft, as open requires
    // its two sizes to be equal.
    std::uint64_t inputLeft = 0;   // compressed bytes not fetched yet
    std::uint64_t outputLeft = 0;  // bytes the member may still yield
    std::uint32_t crc = 0;
    bool streamEnded = false;
    bool finished = false;
    std::unique_ptr<Inflater> inflater;
    std::vector<unsigned char> input;

    std::string where() const { return " in ZIP member " + entry.name; }

    // finished is set only after both tests pass, so after a failure here another read fails again
    // instead of reporting a normal end.
    void finish() {
        if (outputLeft != 0) fail("Data ends before the declared size" + where());
        if (crc != entry.crc32) fail("CRC-32 mismatch" + where());
        finished = true;
    }

    std::size_t readStored(std::span<unsigned char> out) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), outputLeft));
        if (n == 0) {
            finish();
            return 0;
        }
        source->readAt(nextInput, out.first(n));
        nextInput += n;
        outputLeft -= n;
        crc = static_cast<std::uint32_t>(::crc32(crc, out.data(), static_cast<uInt>(n)));
        return n;
    }

    std::size_t readDeflated(std::span<unsigned char> out) {
        z_stream& z = inflater->stream;
        // A pass may consume input without producing a byte. Returning 0 then would look like the
        // end of the member, so the loop runs on until there is output, a verified end or an
        // error.
        for (;;) {
            if (streamEnded) {
                finish();
                return 0;
            }
            if (z.avail_in == 0 && inputLeft > 0) {
                std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), inputLeft));
                source->readAt(nextInput, std::span(input).first(n));
                nextInput += n;
                inputLeft -= n;
                z.next_in = input.data();
                z.avail_in = static_cast<uInt>(n);
            }
            // Never let inflate write past the declared size: a one-byte probe once it is reached tells a
            // proper end from a bomb without producing the surplus.
            unsigned char probe;
            // For 10 declared bytes and a 64 KiB buffer the first pass offers room for 10; once
            // they are filled, the next call probes with room for 1.
            bool probing = outputLeft == 0;
            std::size_t room = probing ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), outputLeft));
            z.next_out = probing ? &probe : out.data();
            z.avail_out = static_cast<uInt>(room);
            uInt inBefore = z.avail_in;
            // Z_BUF_ERROR only means that no progress was possible, so it is not taken for
            // corruption; the truncation test below decides.
            int rc = inflate(&z, Z_NO_FLUSH);
            std::size_t produced = room - z.avail_out;
            if (rc == Z_STREAM_END)
                streamEnded = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                fail("Corrupt compressed data" + where());
            if (probing && produced > 0) fail("Data exceeds the declared size" + where());
            // When the stream ends together with its last output, that output is returned first
            // and the next call goes to finish.
            if (produced > 0) {
                outputLeft -= produced;
                crc = static_cast<std::uint32_t>(::crc32(crc, out.data(), static_cast<uInt>(produced)));
                return produced;
            }
            // No input was used, none is left to fetch and the stream has not ended, so another
            // pass could not get any further.
            if (!streamEnded && z.avail_in == inBefore && inputLeft == 0)
                fail("Compressed data is truncated" + where());
        }
    }
};

ZipReader::ZipReader(std::unique_ptr<ZipSource> source) : source_(std::move(source)) {
    if (!source_) fail("No archive to read");
    CentralDirectory where = locateCentralDirectory(*source_);
    // Each step relies on the ones before: entries need the located directory, and both checks
    // need offsets with the shift already added.
    entries_ = readCentralDirectory(*source_, where);
    checkShiftedMembers(*source_, entries_, where);
    assignRegions(entries_, where);
}

ZipReader ZipReader::openFile(const std::string& path) { return ZipReader(std::make_unique<FileSource>(path)); }

ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

ZipEntryReader ZipReader::open(std::size_t index) {
    if (index >= entries_.size()) fail("No such ZIP member");
    const ZipEntry& entry = entries_[index];
    auto state = std::make_unique<ZipEntryReader::State>();
    state->source = source_.get();
    state->entry = entry;
    if (entry.isEncrypted()) fail("Encrypted ZIP members are not supported" + state->where());
    if (entry.method != 0 && entry.method != 8)
        fail("Unsupported compression method " + std::to_string(entry.method) + state->where());
    if (entry.method == 0 && entry.compressedSize != entry.uncompressedSize)
        fail("Stored member with differing sizes" + state->where());

    std::array<unsigned char, kLocalHeaderSize> header;
    source_->readAt(entry.localHeaderOffset, header);
    if (le32(header.data()) != kLocalHeaderSignature) fail("Bad local header" + state->where());
    // The lengths are taken from the local header because they may differ from the directory's. In
    // a region from 0 to 100, a 5-byte name and no extra field put the data at 35, so 68
    // compressed bytes are refused here although assignRegions let them pass.
    std::uint64_t dataStart = entry.localHeaderOffset + kLocalHeaderSize + le16(&header[26]) + le16(&header[28]);
    if (dataStart > entry.regionEnd || entry.regionEnd - dataStart < entry.compressedSize)
        fail("Member data lies outside its place in the archive" + state->where());

    state->nextInput = dataStart;
    state->inputLeft = entry.compressedSize;
    state->outputLeft = entry.uncompressedSize;
    if (entry.method == 8) {
        state->inflater = std::make_unique<Inflater>();
        state->input.resize(kChunk);
    }
    return ZipEntryReader(std::move(state));
}

// The sink gets bytes before the CRC is checked, so they count only once extract returns without
// throwing. Its span points into a buffer that the next piece overwrites.
void ZipReader::extract(std::size_t index, const Sink& sink) {
    ZipEntryReader reader = open(index);
    std::vector<unsigned char> buffer(kChunk);
    while (std::size_t n = reader.read(buffer))
        sink(std::span<const unsigned char>(buffer.data(), n));
}

// These members are defined where State is complete, since unique_ptr needs the full type to
// destroy it. A moved-from reader has no state, so neither entry nor read may be called on it.
ZipEntryReader::ZipEntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;
ZipEntryReader::~ZipEntryReader() = default;

const ZipEntry& ZipEntryReader::entry() const noexcept { return state_->entry; }

std::size_t ZipEntryReader::read(std::span<unsigned char> out) {
    // An empty buffer would make readStored take its zero count for the end of the member, and
    // would leave inflate no room to make progress.
    if (out.empty()) fail("Empty read buffer");
    if (state_->finished) return 0;
    return state_->entry.method == 0 ? state_->readStored(out) : state_->readDeflated(out);
}

}  // namespace zu::io::compress
