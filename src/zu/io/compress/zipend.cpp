#include "zu/io/compress/zipend.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "zu/io/compress/zipbytes.h"
#include "zu/io/compress/zipexception.h"

namespace zu::io::compress {

namespace {

using bytes::le16;
using bytes::le32;
using bytes::le64;

constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint64_t kZip64EndFixedRest = kZip64EndSize - 12;  // what the record's own size field counts
constexpr std::size_t kMaxCommentSize = 0xFFFF;

[[noreturn]] void fail(const std::string& message) { throw ZipException(message); }

const std::string kMultiPart = "Multi-part ZIP archives are not supported";
const std::string kCorrupt = "ZIP central directory is corrupt";
const std::string kOutside = "ZIP central directory lies outside the archive";

struct EndRecord {
    std::uint64_t position = 0;
    std::uint16_t disk = 0, directoryDisk = 0, diskEntries = 0, entries = 0;
    std::uint32_t directorySize = 0, directoryOffset = 0;

    bool anyFull() const {
        return disk == 0xFFFF || directoryDisk == 0xFFFF || diskEntries == 0xFFFF || entries == 0xFFFF ||
               directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
    }
};

// The end record is the last 22 bytes plus a comment of up to 64 KiB. A comment may itself hold the
// signature, so a record whose comment ends exactly at the end of the file wins over one that does not.
EndRecord findEndRecord(ZipSource& source) {
    const std::uint64_t size = source.size();
    if (size < kEndSize) fail("Not a ZIP archive: too short");
    const std::uint64_t window = std::min<std::uint64_t>(size, kEndSize + kMaxCommentSize);
    std::vector<unsigned char> tail(static_cast<std::size_t>(window));
    source.readAt(size - window, tail);

    std::size_t found = tail.size();
    for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        if (le32(&tail[i]) != kEndSignature) continue;
        std::size_t commentEnd = i + kEndSize + le16(&tail[i + 20]);
        if (commentEnd == tail.size()) {
            found = i;
            break;
        }
        if (commentEnd < tail.size() && found == tail.size()) found = i;
    }
    if (found == tail.size()) fail("Not a ZIP archive: no end of central directory");

    const unsigned char* e = &tail[found];
    EndRecord end;
    end.position = size - window + found;
    end.disk = le16(e + 4);
    end.directoryDisk = le16(e + 6);
    end.diskEntries = le16(e + 8);
    end.entries = le16(e + 10);
    end.directorySize = le32(e + 12);
    end.directoryOffset = le32(e + 16);
    return end;
}

// A full classic field defers to the ZIP64 record; any other must say the same as it does.
template <typename Classic>
void agree(Classic classic, std::uint64_t zip64) {
    if (classic != static_cast<Classic>(~Classic{0}) && classic != zip64) fail(kCorrupt);
}

// Where the directory ends: the record after it (the ZIP64 end record when there is one, else the classic).
struct Located {
    CentralDirectory directory;  // offset as declared, no shift yet
    std::uint64_t recordPosition = 0;
    std::uint64_t recordShift = 0;  // how far the ZIP64 record lies past where its locator says
};

Located fromClassic(const EndRecord& end) {
    if (end.disk != 0 || end.directoryDisk != 0 || end.diskEntries != end.entries) fail(kMultiPart);
    return {{end.entries, end.directorySize, end.directoryOffset, 0}, end.position, 0};
}

bool isZip64End(ZipSource& source, std::uint64_t position, std::array<unsigned char, kZip64EndSize>& record) {
    source.readAt(position, record);
    return le32(record.data()) == kZip64EndSignature;
}

Located fromZip64(ZipSource& source, const EndRecord& end,
                  const std::array<unsigned char, kZip64LocatorSize>& locator) {
    const std::uint64_t locatorPosition = end.position - kZip64LocatorSize;
    if (le32(&locator[4]) != 0 || le32(&locator[16]) > 1) fail(kMultiPart);
    std::uint64_t declared = le64(&locator[8]);
    if (locatorPosition < kZip64EndSize || declared > locatorPosition - kZip64EndSize) fail(kOutside);

    // With data before the archive the locator's offset is short by its length; the record then sits
    // right before the locator (one without extensible data, which is what writers make).
    std::array<unsigned char, kZip64EndSize> record;
    std::uint64_t position = declared;
    if (!isZip64End(source, position, record)) {
        position = locatorPosition - kZip64EndSize;
        if (!isZip64End(source, position, record) || le64(&record[4]) != kZip64EndFixedRest) fail(kCorrupt);
    }
    std::uint64_t recordRest = le64(&record[4]);
    if (recordRest < kZip64EndFixedRest || recordRest > locatorPosition - position - 12) fail(kCorrupt);

    std::uint32_t disk = le32(&record[16]), directoryDisk = le32(&record[20]);
    std::uint64_t diskEntries = le64(&record[24]), entries = le64(&record[32]);
    std::uint64_t size = le64(&record[40]), offset = le64(&record[48]);
    if (disk != 0 || directoryDisk != 0 || diskEntries != entries) fail(kMultiPart);
    if ((end.disk != 0 && end.disk != 0xFFFF) || (end.directoryDisk != 0 && end.directoryDisk != 0xFFFF))
        fail(kMultiPart);
    agree(end.entries, entries);
    agree(end.diskEntries, diskEntries);
    agree(end.directorySize, size);
    agree(end.directoryOffset, offset);
    return {{entries, size, offset, 0}, position, position - declared};
}

bool directoryStartsAt(ZipSource& source, std::uint64_t offset, std::uint64_t size) {
    if (size < 4) return true;  // too short to tell: reading it reports the truncation
    std::array<unsigned char, 4> signature;
    source.readAt(offset, signature);
    return le32(signature.data()) == kCentralHeaderSignature;
}

}  // namespace

CentralDirectory locateCentralDirectory(ZipSource& source) {
    EndRecord end = findEndRecord(source);

    std::array<unsigned char, kZip64LocatorSize> locator{};
    bool hasLocator = end.position >= kZip64LocatorSize;
    if (hasLocator) {
        source.readAt(end.position - kZip64LocatorSize, locator);
        hasLocator = le32(locator.data()) == kZip64LocatorSignature;
    }
    // Without a locator full fields are taken as they stand, as other readers do: a classic archive may
    // hold exactly 65535 members.
    Located found = hasLocator ? fromZip64(source, end, locator) : fromClassic(end);
    CentralDirectory& directory = found.directory;

    if (directory.offset > found.recordPosition || directory.size > found.recordPosition - directory.offset)
        fail(kOutside);
    if (directory.entries == 0) return directory;
    if (directoryStartsAt(source, directory.offset, directory.size)) {
        if (found.recordShift != 0) fail(kCorrupt);
        return directory;
    }

    // Data before the archive moves everything by its length; the directory then ends where its end
    // record begins, and a ZIP64 record lies just as far past where its locator says.
    std::uint64_t shift = found.recordPosition - directory.size - directory.offset;
    if (shift == 0 || (hasLocator && shift != found.recordShift) ||
        !directoryStartsAt(source, directory.offset + shift, directory.size))
        fail(kCorrupt);
    directory.offset += shift;
    directory.shift = shift;
    return directory;
}

}  // namespace zu::io::compress
