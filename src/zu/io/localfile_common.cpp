/*
 * Collects a stream block by block; a short block means end or failure, and only ferror tells the
 * two apart.
 */
#include "zu/io/localfile.h"

namespace zu::io {

std::optional<std::string> readRest(std::FILE* file) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file)) return std::nullopt;
    return bytes;
}

}  // namespace zu::io
