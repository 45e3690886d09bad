// The signature check over a whole folder: every file that Windows could load as code, found by its
// content rather than its name, so a DLL or a renamed program cannot slip in beside a checked one.
#include "win32/errortext.h"
#include "win32/files.h"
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
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::vector<win32::UniqueHandle> verifyExecutables(const std::string& folder, const std::string& except,
                                                   const Publisher& publisher) {
    const std::wstring skip = win32::widen(except);
    std::vector<std::wstring> files;
    if (!win32::listFilesBelow(win32::widen(folder), files))
        win32::throwLastError<SignatureException>("Cannot list " + folder + " for the signature check");
    std::vector<win32::UniqueHandle> held;
    for (const std::wstring& wide : files) {
        if (samePath(wide, skip)) continue;
        const std::string path = win32::narrow(wide);
        // Read sharing only, as for the program itself: a checked file cannot change before the start.
        win32::UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) win32::throwLastError<SignatureException>("Cannot open " + path + " for the signature check");
        if (!startsWithMz(file.get())) continue;
        verifySignature(file.get(), path, publisher);
        held.push_back(std::move(file));
    }
    return held;
}

}  // namespace zu::net
