#pragma once
// Unpacks one archive into a folder. Member names are checked before anything is written (membername.h)
// and the resolved full path must lie below the destination; a member that fails any step is skipped
// (or, with rethrow, ends the extraction) and nothing is ever written outside the destination.
//
//   zu::io::compress::ZipExtractor("C:/Temp/~tab12cd.tmp").extract("C:/Temp/ZEV", false);
#include <string>

namespace zu::io::compress {

class ZipExtractor {
public:
    explicit ZipExtractor(std::string archivePath) : path_(std::move(archivePath)) {}
    virtual ~ZipExtractor() = default;

    // Writes every member below `destination` (UTF-8; "/" or "\" separators), in central-directory order.
    // An archive that cannot be opened or read raises ZipException. A failing member is skipped, its
    // partly written file left in place; with `rethrow` its error ends the extraction instead.
    virtual void extract(const std::string& destination, bool rethrow);

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

}  // namespace zu::io::compress
