#pragma once
// Finds the central directory from the records at the end of an archive: the classic end record, and the
// ZIP64 end record when a locator names one. Archives that carry data before their first record (a
// self-extracting stub) have every offset off by the length of that data; the shift is found here.
#include <cstdint>

#include "zu/io/compress/zipsource.h"

namespace zu::io::compress {

struct CentralDirectory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;  // where the directory lies in the file, the shift already added
    std::uint64_t shift = 0;   // bytes before the archive proper, to add to every member offset
};

// Raises ZipException for a file without an end record, a multi-part archive, or end records that lie
// outside the file or contradict each other.
CentralDirectory locateCentralDirectory(ZipSource& source);

}  // namespace zu::io::compress
