#include "win32/privatefolder.h"

#include <bcrypt.h>
#include <shlobj.h>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "win32/errortext.h"
#include "win32/securefolder.h"
#include "win32/wide.h"

namespace win32 {
namespace {

// Draws ten characters from 32 random bytes; byte 200 gives 200 % 36 = 20, the letter "u". Bytes
// from 252 up are dropped, because they would favour the first four letters.
std::string randomName() {
    constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[32];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw zu::IOException("Cannot draw a folder name");
    std::string name;
    for (unsigned char b : bytes)
        if (b < 252 && name.size() < 10) name += kAlphabet[b % 36];  // 252 = 7 * 36: no bias
    // Reached only if at least 23 of the 32 bytes were dropped.
    if (name.size() < 10) throw zu::IOException("Cannot draw a folder name");
    return name;
}

// Deletes what lies below `folder` and then the folder. A link inside is removed itself, never followed.
void removeTree(const std::wstring& folder) {
    // Single failures are ignored here: the destructor judges the result by whether the folder
    // still exists and runs the whole pass again.
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            const bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // RemoveDirectoryW on a link takes away the link alone; recursing would delete
                // what its target holds.
                if (link)
                    RemoveDirectoryW(path.c_str());
                else
                    removeTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // An open search handle would keep the folder from being removed below.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::string privateFolderParent() {
    wchar_t common[MAX_PATH];
    // The known folder, not %ProgramData%: the user's environment reaches an elevated process.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)))
        throw zu::IOException("Cannot find the common application data folder");
    return narrow(common) + "\\zev\\temp";
}

PrivateFolder PrivateFolder::create() {
    const std::string parent = privateFolderParent();
    // The outer "zev" level comes before "temp", since whoever can change the outer one could swap
    // the inner.
    ensureProtectedFolder(parent.substr(0, parent.find_last_of('\\')));
    ensureProtectedFolder(parent);
    return createIn(parent);
}

PrivateFolder PrivateFolder::createIn(const std::string& parent) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string path = parent + "\\ZEV-" + randomName();
        const std::wstring wide = widen(path);
        // The access list goes in with the creation itself, so the folder never exists with
        // inherited rights. Only a name already taken uses up an attempt; other errors raise at
        // once.
        ProtectedSecurity security(false);
        if (!CreateDirectoryW(wide.c_str(), security.attributes())) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS) continue;  // never one that was there before
            throwError<zu::IOException>("Cannot create the folder " + path, error);
        }
        // No delete sharing: the folder cannot be renamed or replaced while it is held.
        UniqueHandle held(CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!held) {
            // Read before the removal can overwrite it. The still empty folder is removed here
            // because no object owns it yet.
            const DWORD error = GetLastError();
            RemoveDirectoryW(wide.c_str());
            throwError<zu::IOException>("Cannot open the folder " + path, error);
        }
        return PrivateFolder(path, std::move(held));
    }
    throw zu::IOException("Cannot create a new folder in " + parent);
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;  // moved from
    held_.reset();
    try {
        const std::wstring wide = widen(path_);
        // A program image is released a moment after its process ended.
        for (int attempt = 0; attempt < 40; ++attempt) {
            removeTree(wide);
            if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return;
            Sleep(50);
        }
        logLastError(zu::logger::WARN, "Could not remove the folder " + path_);
    } catch (...) {
        zu::logger::logFailure(zu::logger::WARN, "Could not remove the folder " + path_, std::current_exception());
    }
}

}  // namespace win32
