#pragma once
// How much one package may unpack to. A few kilobytes of archive can declare gigabytes of members (a ZIP
// bomb): the declared sizes are summed before anything is written, against a build setting
// (VELVIN_UNPACK_MAX_BYTES) and the free space of the destination's volume less a reserve, and the bytes
// really written are counted against the same sum while members inflate.
//
//   checkUnpackSize(reader.entries(), L"C:\\ProgramData\\zev\\temp\\ZEV-x\\ZEV", UnpackLimits::ofBuild());
#include <cstdint>
#include <string>
#include <vector>

#include "zu/io/compress/zipentry.h"
#include "zu/io/compress/zipexception.h"

namespace zu::io::compress {

// A package larger than it may be; nothing of it has been written when it is raised before extraction.
class UnpackLimitException : public ZipException {
public:
    using ZipException::ZipException;
};

struct UnpackLimits {
    std::uint64_t maxBytes = 0;          // the members together
    std::uint64_t freeSpaceReserve = 0;  // left free on the destination's volume
    // VELVIN_UNPACK_MAX_BYTES and a reserve of 256 MiB.
    static UnpackLimits ofBuild();
};

// The members' declared sizes together (as many as fit in 64 bits: a sum past that is the largest value).
std::uint64_t declaredSize(const std::vector<ZipEntry>& entries);

// Raises UnpackLimitException "The package unpacks to N bytes, more than ..." when the declared sizes
// together exceed `limits.maxBytes`, or the free space of the volume that holds `destination` (or its
// nearest existing parent) less `limits.freeSpaceReserve`. The free space that cannot be read is a
// zu::IOException with the system's reason.
void checkUnpackSize(const std::vector<ZipEntry>& entries, const std::wstring& destination, const UnpackLimits& limits);

// Counts the bytes written against the sum checked beforehand (a reader that yields more than a member
// declares is refused there already; this holds the whole package to its sum whatever the reader does).
class UnpackBudget {
public:
    explicit UnpackBudget(std::uint64_t bytes) : left_(bytes) {}
    // Raises UnpackLimitException when `bytes` more would pass the sum.
    void spend(std::uint64_t bytes);

private:
    std::uint64_t left_;
};

}  // namespace zu::io::compress
