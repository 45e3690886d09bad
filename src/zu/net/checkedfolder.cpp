// The signature check over a whole folder: every file that Windows could load as code, found by its
// content rather than its name, so a DLL or a renamed program cannot slip in beside a checked one.
#include <filesystem>

#include "win32/errortext.h"
#include "win32/wide.h"
#include "zu/net/verifiedprogram.h"

namespace zu::net {
namespace {

bool startsWithMz(HANDLE file) {
    char head[2] = {};
    DWORD got = 0;
    bool mz = ReadFile(file, head, sizeof head, &got, nullptr) && got == 2 && head[0] == 'M' && head[1] == 'Z';
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return mz;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<win32::UniqueHandle> verifyExecutables(const std::string& folder, const std::string& except) {
    namespace fs = std::filesystem;
    const std::wstring skip = win32::widen(except);
    std::vector<win32::UniqueHandle> held;
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(win32::widen(folder)), error), end;
    if (error) throw SignatureException("Cannot list " + folder + " for the signature check: " + error.message());
    for (; it != end; it.increment(error)) {
        if (error) throw SignatureException("Cannot list " + folder + " for the signature check: " + error.message());
        if (!it->is_regular_file(error) || samePath(it->path().wstring(), skip)) continue;
        const std::string path = win32::narrow(it->path().wstring());
        // Read sharing only, as for the program itself: a checked file cannot change before the start.
        win32::UniqueHandle file(CreateFileW(it->path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) win32::throwLastError<SignatureException>("Cannot open " + path + " for the signature check");
        if (!startsWithMz(file.get())) continue;
        verifySignature(file.get(), path);
        held.push_back(std::move(file));
    }
    if (error) throw SignatureException("Cannot list " + folder + " for the signature check: " + error.message());
    return held;
}

}  // namespace zu::net
