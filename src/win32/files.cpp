#include "win32/files.h"

#include <algorithm>

#include "win32/wide.h"

namespace win32 {

bool pathExists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool writeAll(HANDLE file, std::string_view bytes) {
    // Bounded pieces: one huge write can fail for lack of kernel memory where small ones succeed.
    constexpr std::size_t kPiece = 1 << 20;
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kPiece));
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace win32
