#pragma once
// Unpacks one archive into a folder, all members or a failure. Every member counts: the first one that
// cannot be written exactly as stored (an unsafe name, a CRC-32 mismatch, an unsupported method, encryption,
// a file error such as a full disk) ends the extraction. Its partly written file is removed, no further
// member is written, and the error names the member, the archive and the reason. Members written before it
// stay.
//
// Nothing is written outside the destination or through a link (linkfreefolder.h): member names are checked
// before anything is created (membername.h), the resolved path must lie below the destination, no folder on
// the way may be a link, and every file is created new after the old entry of its name is removed, so an
// existing link's target or a hard link's other name is never changed.
//
// A package may unpack to so much (unpacklimits.h): the members' declared sizes together are checked before
// anything is created, and the bytes written are counted against them.
//
//   zu::io::compress::ZipExtractor("C:/Temp/~tab12cd.tmp", "installer.zip").extract("C:/Temp/ZEV", true);
#include <string>

#include "zu/io/compress/unpacklimits.h"

namespace zu::io::compress {

class ZipExtractor {
public:
    // `archiveName` is how errors name the archive; by default the last segment of `archivePath`.
    explicit ZipExtractor(std::string archivePath, std::string archiveName = {});
    virtual ~ZipExtractor() = default;

    // Writes every member below `destination` (UTF-8; "/" or "\" separators), in central-directory order.
    // An archive that cannot be opened or read raises ZipException before anything is created. A member that
    // cannot be unpacked raises zu::ZUFileException "Cannot unpack <member> from <archive>: <reason>" (a full
    // disk's reason contains "Disk full"), its cause the underlying error; a destination that is a link or
    // cannot be made raises zu::ZUFileException "Cannot unpack <archive> into <destination>: <reason>".
    // `rethrow` is kept for the interface's callers and chooses nothing: a failing member always ends the
    // extraction with its error, since skipping it would leave an incomplete program that looks installed.
    // A package larger than UnpackLimits::ofBuild() allows raises zu::ZUFileException "Cannot unpack <archive>
    // into <destination>: The package unpacks to ..." (its cause an UnpackLimitException), nothing created.
    virtual void extract(const std::string& destination, bool rethrow);
    // The same within `limits`.
    void extract(const std::string& destination, const UnpackLimits& limits);

    const std::string& path() const noexcept { return path_; }
    const std::string& archiveName() const noexcept { return name_; }

private:
    std::string path_;
    std::string name_;
};

}  // namespace zu::io::compress
