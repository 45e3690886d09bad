#include "zu/net/tempfile.h"

#include <windows.h>
#include <bcrypt.h>

#include <new>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace zu::net {
namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// Leaves out the terminating null, which must never be drawn.
constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;  // 36

// Six characters, uniformly drawn: bytes at or above 252 (= 7 * 36) are thrown away.
std::string randomName() {
    std::string out;
    while (out.size() < 6) {
        unsigned char bytes[16];
        NTSTATUS status = BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status != 0) throw IOException("BCryptGenRandom failed with status " + std::to_string(status));
        for (unsigned char b : bytes) {
            // 256 is 7 * 36 + 4, so keeping all bytes would favour the first four letters. Once
            // six characters are held, the remaining bytes are skipped.
            if (b >= 252 || out.size() == 6) continue;
            out += kAlphabet[b % kAlphabetSize];
        }
    }
    return out;
}

}  // namespace

TempFile createTempFile(const std::string& folder) {
    std::string base = folder.empty() ? std::string() : folder + "\\";
    if (base.empty()) {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        // A result above MAX_PATH is the size needed, not a length written. The path returned ends
        // in a backslash, so none is added.
        if (n == 0 || n > MAX_PATH) throw IOException("could not create temporary file");
        base = win32::narrow(std::wstring_view(temp, n));
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string path = base + "~t" + randomName() + ".tmp";
        // CREATE_NEW fails on an existing name instead of opening that file. While the handle is
        // open, others may read but not write or delete.
        win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return TempFile{path, std::move(file)};
        DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            win32::throwError<IOException>("could not create temporary file", code);
    }
    throw IOException("could not create temporary file");
}

RemoveFileAtExit::~RemoveFileAtExit() {
    if (path_.empty()) return;
    std::wstring path = win32::widen(path_);
    DWORD code = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (DeleteFileW(path.c_str())) return;
        code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return;
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) break;
        Sleep(50);
    }
    try {
        win32::logError(logger::WARN, "Could not delete the temporary file " + path_, code);
    } catch (const std::bad_alloc&) {
        // No memory even for the line; the file stays behind.
    }
}

}  // namespace zu::net
