/*
 * Implements the file helpers with <cstdio> and POSIX calls; paths go to the system as the bytes
 * they are, and failures come back as return values.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "zu/io/localfile.h"

namespace zu::io {

UniqueFile openFile(const std::string& path, const char* mode) { return UniqueFile(std::fopen(path.c_str(), mode)); }

bool seekFile(std::FILE* file, std::uint64_t offset) { return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }

std::optional<std::uint64_t> fileSize(std::FILE* file) {
    // The length is the offset of the end, so callers must seek before they read.
    if (fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
    off_t end = ftello(file);
    if (end < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// rename replaces an existing file atomically, but fails when the two paths are on different file
// systems.
std::string replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    return std::strerror(errno);
}

void removeFile(const std::string& path) noexcept { std::remove(path.c_str()); }

}  // namespace zu::io
