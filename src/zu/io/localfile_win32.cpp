#include <windows.h>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/wide.h"
#include "zu/io/localfile.h"

namespace zu::io {

UniqueFile openFile(const std::string& path, const char* mode) {
    return UniqueFile(_wfopen(win32::widen(path).c_str(), win32::widen(mode).c_str()));
}

// long has 32 bits on Windows, so plain fseek could not reach offsets past 2 GB.
bool seekFile(std::FILE* file, std::uint64_t offset) {
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::optional<std::uint64_t> fileSize(std::FILE* file) {
    if (_fseeki64(file, 0, SEEK_END) != 0) return std::nullopt;
    __int64 end = _ftelli64(file);
    if (end < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

bool pathExists(const std::string& path) { return win32::pathExists(path); }

std::string replaceFile(const std::string& from, const std::string& to) {
    if (MoveFileExW(win32::widen(from).c_str(), win32::widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    const DWORD code = GetLastError();
    return zu::withErrorNumber(win32::errorText(code), code);
}

void removeFile(const std::string& path) noexcept { DeleteFileW(win32::widen(path).c_str()); }

}  // namespace zu::io
